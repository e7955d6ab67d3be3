"""Job control under real shells, bash and dash in a tmux window: started in the background
the program paints and clears nothing and stops at its first read; `fg` brings the dialogue
back with the user's modes; Ctrl+Z gives the shell a sane terminal, and `bg` leaves it the
shell's; `kill` ends a stopped job; under `stty tostop` nothing is written before the
foreground; what the shell writes when the job stops or quits starts a line of its own."""

import os
import shutil
import tempfile
import time
import unittest

from dialogue import STARSIGN
from processes import process_state, process_switches
from tmux_window import PROMPT_ROW, RED_ON_AQUA, SHELLS, TITLE_ROW, ShellWindow

TITLE_TEXT = TITLE_ROW.strip()


def after(command, rows):
    """The rows below the last one where `command` was typed after the shell's prompt."""
    typed = [n for n, row in enumerate(rows) if row.endswith(f" {command}")]
    return rows[typed[-1] + 1:] if typed else []


def group_member_stopped(cat):
    """Whether a process of the pipeline whose last command is `cat` ($! of the pipeline) is
    stopped: the program is in cat's process group."""
    group = os.getpgid(cat)
    for entry in os.listdir("/proc"):
        if entry.isdigit() and entry != str(cat):
            try:
                if os.getpgid(int(entry)) == group and process_state(int(entry)) == "T":
                    return True
            except OSError:
                pass
    return False


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash") and shutil.which("bash"),
                     "needs tmux, dash and bash")
class JobControl(unittest.TestCase):
    def window(self, shell="dash"):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        w = ShellWindow(folder.name, shell)
        self.addCleanup(w.close)
        return w

    def started_under(self, shell="dash"):
        """The program in the foreground of `shell`, its title and prompt shown."""
        w = self.window(shell)
        w.run(STARSIGN)
        w.wait_for_row(1, PROMPT_ROW)
        return w

    def stopped(self, w, pid):
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop")

    def ended(self, w, pid):
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")


class BackgroundStart(JobControl):
    def test_started_in_the_background_it_stops_at_its_first_read_with_nothing_typed(self):
        w = self.window()
        path = os.path.join(w.folder, "job")
        # The job's pid comes from the same command line: nothing is typed after it starts.
        w.run(f"{STARSIGN} & echo $! > {path}.new && mv {path}.new {path}")
        w.wait_for(lambda: os.path.exists(path), "the job's pid")
        with open(path) as f:
            pid = int(f.read())
        self.stopped(w, pid)

    def test_started_in_the_background_it_paints_and_clears_nothing(self):
        w = self.window()
        w.run(f"{STARSIGN} &")
        self.stopped(w, w.job())
        self.assertIn(f"{STARSIGN} &", w.rows()[0], "the window was not cleared")
        self.assertEqual(w.coloured_rows(), [])
        self.assertTrue(w.has_line_input())
        w.run("fg")
        w.run("21март")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer in the foreground")
        self.assertNotEqual(w.coloured_rows(), [], "the colours, once it has the terminal")

    def test_started_in_the_background_under_bash_then_fg_keeps_echo_after_the_key_wait(self):
        w = self.window("bash")
        pid = w.start_job(STARSIGN)
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop at its first read")
        w.run("fg")
        w.wait_for(lambda: process_state(pid) != "T", "fg")
        w.run("21март")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")
        w.wait_for(w.is_waiting_for_key, "the key wait", program=pid)
        titles = w.titles()
        w.press("q")
        w.wait_for(lambda: w.titles() > titles, "the next title")
        w.wait_for(w.has_line_input, "echo and line input", program=pid)
        w.type("22июнь")
        w.wait_for(lambda: any(row.endswith("22июнь") for row in w.rows()), "the typed word echoed")
        w.press("Enter")
        w.wait_for(lambda: any("Вы Рак" in row for row in w.rows()), "its answer")

    def test_piped_input_answered_onto_the_terminal_neither_clears_nor_paints(self):
        w = self.window("bash")
        pid = w.start_job(f"printf '21март\\n' | {STARSIGN}")
        self.ended(w, pid)
        w.wait_for(lambda: any(row.startswith("Oven") for row in w.rows()), "the answer")
        w.wait_for(w.is_waiting_for_key, "bash's prompt, which holds the terminal raw")
        self.assertIn(STARSIGN, w.rows()[0], "the window was not cleared")
        self.assertFalse(any("106m" in row for row in w.rows(colours=True)))

    def test_piped_output_still_stops_at_the_first_read_from_the_terminal(self):
        w = self.window("bash")
        cat = w.start_job(f"{STARSIGN} | cat")
        w.wait_for(lambda: group_member_stopped(cat), "the stop")
        w.run("fg")
        w.run("21март")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer in the foreground")

    def test_with_sigttin_ignored_a_read_in_the_background_fails_at_once(self):
        w = self.window("bash")
        w.run("trap '' TTIN")
        pid = w.start_job(STARSIGN)
        self.ended(w, pid)
        w.wait_for(lambda: any("starsign: cannot read input: Input/output error" in row
                               for row in w.rows()), "the message")


class UnderTostop(JobControl):
    def test_under_tostop_it_stops_before_its_first_byte_and_writes_once_in_the_foreground(self):
        w = self.window("bash")
        w.run("stty tostop")
        pid = w.start_job(STARSIGN)
        self.stopped(w, pid)
        time.sleep(0.1)  # for the window to show what it was given
        self.assertFalse(any(TITLE_TEXT in row for row in w.rows()), "nothing written")
        w.run("fg")
        w.wait_for(lambda: any(TITLE_TEXT in row for row in w.rows()), "the title")
        w.run("21март")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")

    def test_under_tostop_bg_after_its_stop_stops_it_again_before_its_first_byte(self):
        w = self.window("bash")
        w.run("stty tostop; set -b")  # bash tells of each stop as it happens
        pid = w.start_job(STARSIGN)
        stops = lambda: sum("Stopped" in row for row in w.rows())  # noqa: E731
        w.wait_for(lambda: stops() == 1, "the job to stop")
        w.run("bg")
        w.wait_for(lambda: stops() == 2, "the job to stop again")
        self.assertEqual(process_state(pid), "T")
        self.assertFalse(any(TITLE_TEXT in row for row in w.rows()), "nothing written")
        w.run("fg")
        w.wait_for(lambda: any(TITLE_TEXT in row for row in w.rows()), "the title")


class KillOfAStoppedJob(JobControl):
    def test_kill_ends_a_stopped_job(self):
        # The shell, how the job was stopped, and what kills it: bash sends a stopped job
        # SIGTERM, then SIGCONT; stopped by Ctrl+Z in the key wait, the job goes on in the
        # background with nothing to write that would notice the ending signal on the way.
        cases = [("bash", "at its first read", self.stopped_at_its_first_read,
                  "kill %1; kill -CONT %1"),
                 ("bash", "by Ctrl+Z in the key wait", self.stopped_in_the_key_wait, "kill %1"),
                 ("dash", "by tostop", self.stopped_by_tostop, "kill %1; kill -CONT %1")]
        for shell, how, stop, kill in cases:
            with self.subTest(shell, stopped=how):
                w = self.window(shell)
                pid = stop(w)
                w.run(kill)
                self.ended(w, pid)

    def stopped_at_its_first_read(self, w):
        pid = w.start_job(STARSIGN)
        self.stopped(w, pid)
        return pid

    def stopped_in_the_key_wait(self, w):
        pid = self.stopped_at_its_first_read(w)
        w.run("fg")
        w.wait_for(lambda: process_state(pid) != "T", "the job to go on in the foreground")
        w.run("21март")
        w.wait_for(lambda: any(row.startswith("Oven") for row in w.rows()), "the answer")
        w.wait_for(w.is_waiting_for_key, "the key wait", program=pid)
        w.press("C-z")
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop in the key wait")
        return pid

    def stopped_by_tostop(self, w):
        w.run(f"stty tostop; {STARSIGN} &")
        pid = w.job()
        self.stopped(w, pid)
        self.addCleanup(w.run, "stty -tostop")
        return pid


class CtrlZ(JobControl):
    def test_ctrl_z_gives_the_shell_a_sane_terminal_and_fg_goes_on_waiting(self):
        w = self.started_under()
        w.run("21март")
        w.wait_for_row(3, "Oven")
        w.wait_for(w.is_waiting_for_key, "the key wait")
        w.press("C-z")
        w.wait_for(lambda: any("Stopped" in row for row in w.rows()), "the job to stop")
        stopped = next(row for row in w.rows(colours=True) if "Stopped" in row)
        self.assertNotIn("106m", stopped, "the shell's text has the default colours")
        self.assertTrue(w.has_line_input(), "echo and line input")

        w.bring_back_and_press_a_key()
        self.assertFalse(any(row.startswith("q") for row in w.rows()), "the key shows nothing")

        w.press("C-d")
        w.run("echo status=$?")
        w.wait_for(lambda: any(row.endswith("status=0") for row in w.rows()), "the exit status")

    def test_ctrl_z_while_reading_then_fg_brings_the_colours_back(self):
        w = self.started_under()
        w.press("C-z")
        w.wait_for(lambda: any("Stopped" in row for row in w.rows()), "the job to stop")
        w.run("fg")
        w.wait_for(lambda: any(row.endswith("starsign") for row in w.rows()), "fg")
        w.run("21март")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")
        shown_again = [row for row in w.rows(colours=True) if row.endswith(TITLE_ROW)][-1]
        self.assertIn(RED_ON_AQUA, shown_again)

    def test_bg_after_ctrl_z_in_the_key_wait_leaves_the_shell_its_modes(self):
        for ttou in ["default", "ignored"]:
            with self.subTest(SIGTTOU=ttou):
                w = self.window()
                if ttou == "ignored":
                    w.run("trap '' TTOU")
                w.run(STARSIGN)
                w.run("21март")
                w.wait_for(w.is_waiting_for_key, "the key wait")
                w.press("C-z")
                pid = w.job()
                self.stopped(w, pid)
                switches = process_switches(pid)
                w.run("bg")
                # In the background it waits for the key without touching the terminal, or
                # stops when it tries to read one: it has run since the stop, and rests.
                w.wait_for(lambda: process_switches(pid) > switches and
                           process_state(pid) in "ST", "the job to go on and rest")
                self.assertTrue(w.has_line_input(), "echo and line input")
                stopped_rows = [row for row in w.rows(colours=True) if "Stopped" in row]
                self.assertFalse(any("106m" in row for row in stopped_rows))

                w.bring_back_and_press_a_key()


class ShellManners(JobControl):
    """What the shell writes when the job stops or quits starts a line of its own; after a
    stop in the word prompt, `bg` stops it again for terminal input (as `cat &`), and `fg`
    shows the title and the prompt again, as a line editor does."""

    def test_the_shells_line_after_ctrl_z_or_ctrl_backslash_in_the_key_wait_is_its_own(self):
        for shell in SHELLS:
            for key, said in [("C-z", "Stopped"), ("C-\\", "Quit")]:
                with self.subTest(shell, key=key):
                    w = self.started_under(shell)
                    w.run("21март")
                    w.wait_for_row(3, "Oven")
                    w.wait_for(w.is_waiting_for_key, "the key wait")
                    w.press(key)
                    w.wait_for(lambda: any(said in row for row in w.rows()), f"{said!r}")
                    rows = w.rows()
                    self.assertEqual(rows[3], "Oven")
                    self.assertTrue(any(row.startswith(("[1]", said)) for row in rows), rows)

    def test_after_ctrl_z_in_the_word_prompt_bg_stops_it_for_input_and_fg_shows_the_prompt(self):
        for shell in SHELLS:
            with self.subTest(shell):
                w = self.started_under(shell)
                w.press("C-z")
                pid = w.job()
                w.wait_for(lambda: process_state(pid) == "T", "the stop")
                switches = process_switches(pid)
                w.run("bg")
                w.wait_for(lambda: process_switches(pid) > switches and process_state(pid) == "T",
                           "the job to go on and stop for terminal input")
                w.run("jobs")
                w.wait_for(lambda: any("Stopped" in row for row in after("jobs", w.rows())),
                           "jobs to say Stopped")
                self.assertEqual(w.titles(), 1, "nothing shown in the background")
                w.run("fg")
                w.wait_for(lambda: w.titles() == 2, "the title shown again")
                # Below the command line and the shell's line naming the job.
                self.assertEqual(after("fg", w.rows())[1:3], [TITLE_ROW, PROMPT_ROW])
                w.run("21март")
                w.wait_for(lambda: after("fg", w.rows())[3:5] == ["21март", "Oven"],
                           "the answer")


if __name__ == "__main__":
    unittest.main()

"""The dialogue as a person sees it: a terminal window in tmux, with a job-control shell."""

import os
import shutil
import tempfile
import termios
import unittest

from dialogue import STARSIGN, environment, key_wait_modes
from processes import process_state, process_switches
from tmux_window import PROMPT_ROW, RED_ON_AQUA, TITLE_ROW, Window


SHELLS = {"dash": "dash -i", "bash": "bash --norc --noprofile -i"}


class ShellWindow(Window):
    """A window running a shell; dash by default, because it leaves the terminal's modes
    alone, so whatever a stopped program left behind is what the shell sees."""

    def __init__(self, folder, shell="dash"):
        super().__init__(folder, SHELLS[shell], environment(TERM="xterm", HISTFILE="/dev/null"))
        self.folder = folder

    def local_modes(self):
        fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    def is_waiting_for_key(self):
        return key_wait_modes(self.local_modes())

    def modes_words(self):
        """What `stty -a` says of the terminal, as the shell has it now."""
        modes = os.path.join(self.folder, "modes")
        self.type(f"stty -a > {modes}; echo stty done")
        self.press("Enter")
        self.wait_for(lambda: "stty done" in self.rows(), "stty")
        with open(modes) as f:
            return f.read().split()

    def bring_back_and_press_a_key(self):
        """`fg`, then one key in the key wait that goes on: the next title follows."""
        self.type("fg")
        self.press("Enter")
        self.wait_for(self.is_waiting_for_key, "the key wait after fg")
        titles = sum(row.endswith(TITLE_ROW) for row in self.rows())
        self.press("q")
        self.wait_for(lambda: sum(row.endswith(TITLE_ROW) for row in self.rows()) > titles,
                      "the next title")

    def coloured_rows(self):
        return [row for row in self.rows(colours=True) if "106m" in row or "31m" in row]

    def job(self):
        """The pid of the shell's one job."""
        path = os.path.join(self.folder, "job")
        self.type(f"jobs -p > {path}")
        self.press("Enter")
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path), "the job's pid")
        with open(path) as f:
            return int(f.read())

    def titles(self):
        return sum(row.endswith(TITLE_ROW) for row in self.rows())


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class BackgroundJobs(unittest.TestCase):
    """A job in the background leaves the shell's terminal as the shell has it."""

    def setUp(self):
        self.open_window()

    def open_window(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.window = ShellWindow(folder.name)
        self.addCleanup(self.window.close)
        return self.window

    def job(self):
        return self.window.job()

    def stopped(self, pid):
        self.window.wait_for(lambda: process_state(pid) == "T", "the job to stop")

    def test_started_in_the_background_it_paints_and_clears_nothing(self):
        w = self.window
        w.type(f"{STARSIGN} &")
        w.press("Enter")
        self.stopped(self.job())
        self.assertIn(f"{STARSIGN} &", w.rows()[0], "the window was not cleared")
        self.assertEqual(w.coloured_rows(), [])
        self.assertIn("echo", w.modes_words())
        w.type("fg")
        w.press("Enter")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer in the foreground")
        self.assertNotEqual(w.coloured_rows(), [], "the colours, once it has the terminal")

    def test_bg_after_ctrl_z_in_the_key_wait_leaves_the_shell_its_modes(self):
        for ttou in ["default", "ignored"]:
            with self.subTest(SIGTTOU=ttou):
                w = self.open_window()
                if ttou == "ignored":
                    w.type("trap '' TTOU")
                    w.press("Enter")
                w.type(STARSIGN)
                w.press("Enter")
                w.type("21март")
                w.press("Enter")
                w.wait_for(w.is_waiting_for_key, "the key wait")
                w.press("C-z")
                pid = self.job()
                self.stopped(pid)
                switches = process_switches(pid)
                w.type("bg")
                w.press("Enter")
                # In the background it waits for the key without touching the terminal, or
                # stops when it tries to read one: it has run since the stop, and rests.
                w.wait_for(lambda: process_switches(pid) > switches and
                           process_state(pid) in "ST", "the job to go on and rest")
                words = w.modes_words()
                self.assertIn("echo", words)
                self.assertIn("icanon", words)
                stopped_rows = [row for row in w.rows(colours=True) if "Stopped" in row]
                self.assertFalse(any("106m" in row for row in stopped_rows))

                w.bring_back_and_press_a_key()

    def test_kill_ends_a_background_job_stopped_by_tostop(self):
        w = self.window
        w.type(f"stty tostop; {STARSIGN} &")
        w.press("Enter")
        pid = self.job()
        self.stopped(pid)
        w.type("kill %1; kill -CONT %1")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")
        w.type("stty -tostop")
        w.press("Enter")


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class BackgroundStart(unittest.TestCase):
    def test_started_in_the_background_it_stops_at_its_first_read_with_nothing_typed(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        w = ShellWindow(folder.name)
        self.addCleanup(w.close)
        path = os.path.join(folder.name, "job")
        # The job's pid comes from the same command line: nothing is typed after it starts.
        w.type(f"{STARSIGN} & echo $! > {path}.new && mv {path}.new {path}")
        w.press("Enter")
        w.wait_for(lambda: os.path.exists(path), "the job's pid")
        with open(path) as f:
            pid = int(f.read())
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop")


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class Screen(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.window = ShellWindow(self.folder)
        self.addCleanup(self.window.close)
        self.window.type(STARSIGN)
        self.window.press("Enter")
        self.window.wait_for_row(1, PROMPT_ROW)

    def test_start_screen_holds_only_the_title_and_prompt_in_red_on_aqua(self):
        rows = self.window.rows()
        self.assertEqual(rows[0], TITLE_ROW)
        self.assertEqual(rows[1], PROMPT_ROW)
        self.assertEqual("".join(rows[2:]), "")
        self.assertTrue(self.window.rows(colours=True)[0].startswith(RED_ON_AQUA))

    def test_answer_below_the_input_then_next_title_on_the_answers_line(self):
        w = self.window
        w.type("21март")
        w.press("Enter")
        w.wait_for_row(3, "Oven")
        self.assertEqual(w.rows()[2], "21март")
        w.wait_for(w.is_waiting_for_key, "the key wait")
        w.press("Space")
        w.wait_for_row(4, PROMPT_ROW)
        rows = w.rows()
        self.assertEqual(rows[3], "Oven" + TITLE_ROW)
        self.assertEqual("".join(rows[5:]), "")

    def test_ctrl_z_gives_the_shell_a_sane_terminal_and_fg_goes_on_waiting(self):
        w = self.window
        w.type("21март")
        w.press("Enter")
        w.wait_for_row(3, "Oven")
        w.wait_for(w.is_waiting_for_key, "the key wait")
        w.press("C-z")
        w.wait_for(lambda: any("Stopped" in row for row in w.rows()), "the job to stop")
        stopped = next(row for row in w.rows(colours=True) if "Stopped" in row)
        self.assertNotIn("106m", stopped, "the shell's text has the default colours")

        words = w.modes_words()
        self.assertIn("echo", words)
        self.assertIn("icanon", words)

        w.bring_back_and_press_a_key()
        self.assertFalse(any(row.startswith("q") for row in w.rows()), "the key shows nothing")

        w.press("C-d")
        w.type("echo status=$?")
        w.press("Enter")
        w.wait_for(lambda: any(row.endswith("status=0") for row in w.rows()), "the exit status")

    def test_ctrl_z_while_reading_then_fg_brings_the_colours_back(self):
        w = self.window
        w.press("C-z")
        w.wait_for(lambda: any("Stopped" in row for row in w.rows()), "the job to stop")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: any(row.endswith("starsign") for row in w.rows()), "fg")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")
        shown_again = [row for row in w.rows(colours=True) if row.endswith(TITLE_ROW)][-1]
        self.assertIn(RED_ON_AQUA, shown_again)


def after(command, rows):
    """The rows below the last one where `command` was typed after the shell's prompt."""
    typed = [n for n, row in enumerate(rows) if row.endswith(f" {command}")]
    return rows[typed[-1] + 1:] if typed else []


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash") and shutil.which("bash"),
                     "needs tmux, dash and bash")
class ShellManners(unittest.TestCase):
    """What the shell writes when the job stops or quits starts a line of its own; after a
    stop in the word prompt, `bg` stops it again for terminal input (as `cat &`), and `fg`
    shows the title and the prompt again, as a line editor does."""

    def started_under(self, shell):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        w = ShellWindow(folder.name, shell)
        self.addCleanup(w.close)
        w.type(STARSIGN)
        w.press("Enter")
        w.wait_for_row(1, PROMPT_ROW)
        return w

    def test_the_shells_line_after_ctrl_z_or_ctrl_backslash_in_the_key_wait_is_its_own(self):
        for shell in SHELLS:
            for key, said in [("C-z", "Stopped"), ("C-\\", "Quit")]:
                with self.subTest(shell, key=key):
                    w = self.started_under(shell)
                    w.type("21март")
                    w.press("Enter")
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
                w.type("bg")
                w.press("Enter")
                w.wait_for(lambda: process_switches(pid) > switches and process_state(pid) == "T",
                           "the job to go on and stop for terminal input")
                w.type("jobs")
                w.press("Enter")
                w.wait_for(lambda: any("Stopped" in row for row in after("jobs", w.rows())),
                           "jobs to say Stopped")
                self.assertEqual(w.titles(), 1, "nothing shown in the background")
                w.type("fg")
                w.press("Enter")
                w.wait_for(lambda: w.titles() == 2, "the title shown again")
                # Below the command line and the shell's line naming the job.
                self.assertEqual(after("fg", w.rows())[1:3], [TITLE_ROW, PROMPT_ROW])
                w.type("21март")
                w.press("Enter")
                w.wait_for(lambda: after("fg", w.rows())[3:5] == ["21март", "Oven"],
                           "the answer")


if __name__ == "__main__":
    unittest.main()

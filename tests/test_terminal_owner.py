"""Who owns the terminal, and when: the user's modes after `fg` under bash, a terminal that
is not the controlling one, stops that a continue overtakes, output cut by an ending
signal, input typed ahead of the key wait, every ending signal, and failures of the
terminal itself (injected with strace)."""

import os
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

from dialogue import RESET, STARSIGN, environment
from processes import process_state
from pty_session import PtySession
from test_pty_dialogue import NEXT, START
from tmux_window import TITLE_ROW, Window

SHORT = 5  # seconds: what takes milliseconds when it works


def has_line_input(modes):
    return bool(modes & termios.ICANON and modes & termios.ECHO)


def session(test, **options):
    s = PtySession(**options)
    test.addCleanup(s.close)
    return s


class BashWindow(Window):
    """bash, whose line editor holds the terminal raw at its prompt: a program that takes
    the user's modes in the background takes those."""

    def __init__(self, folder):
        env = environment(TERM="xterm", PS1="$ ", HISTFILE="/dev/null")
        super().__init__(folder, "bash --norc --noprofile -i", env)
        self.folder = folder

    def stty_words(self):
        """`stty -a` of the window's terminal, asked from outside."""
        return subprocess.run(["stty", "-a", "-F", self.tty], capture_output=True, text=True,
                              check=True).stdout.split()

    def wait_for_modes(self, *words):
        self.wait_for(lambda: all(w in self.stty_words() for w in words), " ".join(words))


@unittest.skipUnless(shutil.which("tmux") and shutil.which("bash"), "needs tmux and bash")
class TheUsersModes(unittest.TestCase):
    def test_started_in_the_background_under_bash_then_fg_keeps_echo_after_the_key_wait(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        w = BashWindow(folder.name)
        self.addCleanup(w.close)
        pid_file = os.path.join(folder.name, "pid")
        w.type(f"{STARSIGN} & echo $! > {pid_file}")
        w.press("Enter")
        w.wait_for(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file), "the pid")
        with open(pid_file) as f:
            pid = int(f.read())
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop at its first read")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) != "T", "fg")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")
        w.wait_for_modes("-icanon", "-echo")
        titles = sum(row.endswith(TITLE_ROW) for row in w.rows())
        w.press("q")
        w.wait_for(lambda: sum(row.endswith(TITLE_ROW) for row in w.rows()) > titles,
                   "the next title")
        w.timeout = SHORT
        w.wait_for_modes("icanon", "echo")
        w.type("22июнь")
        w.wait_for(lambda: any(row.endswith("22июнь") for row in w.rows()), "the typed word echoed")
        w.press("Enter")
        w.wait_for(lambda: any("Вы Рак" in row for row in w.rows()), "its answer")


@unittest.skipUnless(shutil.which("tmux") and shutil.which("bash"), "needs tmux and bash")
class BackgroundJobsUnderBash(unittest.TestCase):
    """A background job leaves the terminal alone, whether its input or output is a pipe,
    and stops where it must."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.window = BashWindow(folder.name)
        self.addCleanup(self.window.close)
        self.pid_file = os.path.join(folder.name, "pid")

    def start(self, command):
        w = self.window
        w.type(f"{command} & echo $! > {self.pid_file}")
        w.press("Enter")
        w.wait_for(lambda: os.path.exists(self.pid_file) and os.path.getsize(self.pid_file),
                   "the pid")
        with open(self.pid_file) as f:
            return int(f.read())

    def test_kill_ends_a_job_stopped_at_its_first_read(self):
        pid = self.start(STARSIGN)
        self.window.wait_for(lambda: process_state(pid) == "T", "the job to stop")
        self.window.type("kill %1; kill -CONT %1")
        self.window.press("Enter")
        self.window.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")

    def test_kill_ends_a_job_stopped_by_ctrl_z_in_the_key_wait(self):
        # bash sends the stopped job SIGTERM, then SIGCONT: it goes on in the background,
        # with nothing to write that would notice the ending signal on the way.
        pid = self.start(STARSIGN)
        w = self.window
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop at its first read")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) != "T", "the job to go on in the foreground")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: any(row.startswith("Oven") for row in w.rows()), "the answer")
        w.wait_for(lambda: "-echo" in self.window.stty_words(), "the key wait")
        w.press("C-z")
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop in the key wait")
        w.type("kill %1")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")

    def test_under_tostop_it_stops_before_its_first_byte_and_writes_once_in_the_foreground(self):
        w = self.window
        w.type("stty tostop")
        w.press("Enter")
        pid = self.start(STARSIGN)
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop")
        time.sleep(0.1)
        self.assertFalse(any(TITLE_ROW.strip() in row for row in w.rows()), "nothing written")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: any(TITLE_ROW.strip() in row for row in w.rows()), "the title")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")

    def test_under_tostop_bg_after_its_stop_stops_it_again_before_its_first_byte(self):
        w = self.window
        w.type("stty tostop; set -b")  # bash tells of each stop as it happens
        w.press("Enter")
        pid = self.start(STARSIGN)
        stops = lambda: sum("Stopped" in row for row in w.rows())  # noqa: E731
        w.wait_for(lambda: stops() == 1, "the job to stop")
        w.type("bg")
        w.press("Enter")
        w.wait_for(lambda: stops() == 2, "the job to stop again")
        self.assertEqual(process_state(pid), "T")
        self.assertFalse(any(TITLE_ROW.strip() in row for row in w.rows()), "nothing written")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: any(TITLE_ROW.strip() in row for row in w.rows()), "the title")

    def test_with_sigttin_ignored_a_read_in_the_background_fails_at_once(self):
        w = self.window
        w.type("trap '' TTIN")
        w.press("Enter")
        pid = self.start(STARSIGN)
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")
        w.wait_for(lambda: any("starsign: cannot read input: Input/output error" in row
                               for row in w.rows()), "the message")

    def test_piped_input_answered_onto_the_terminal_neither_clears_nor_paints(self):
        w = self.window
        pid = self.start(f"printf '21март\\n' | {STARSIGN}")
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")
        w.wait_for(lambda: any(row.startswith("Oven") for row in w.rows()), "the answer")
        w.wait_for(lambda: "-echo" in self.window.stty_words(), "the key wait")
        self.assertIn(STARSIGN, w.rows()[0], "the window was not cleared")
        self.assertFalse(any("106m" in row for row in w.rows(colours=True)))

    def test_piped_output_still_stops_at_the_first_read_from_the_terminal(self):
        w = self.window
        pid = self.start(f"{STARSIGN} | cat")
        w.wait_for(lambda: self.starsign_stopped(pid), "the stop")
        w.type("fg")
        w.press("Enter")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer in the foreground")

    @staticmethod
    def starsign_stopped(cat):
        """`$!` is the pipeline's last command, cat; the program is in its process group."""
        group = os.getpgid(cat)
        for entry in os.listdir("/proc"):
            if entry.isdigit() and entry != str(cat):
                try:
                    if os.getpgid(int(entry)) == group and process_state(int(entry)) == "T":
                        return True
                except OSError:
                    pass
        return False


class InputTypedAhead(unittest.TestCase):
    def test_a_whole_line_typed_ahead_is_read_whole_and_the_wait_goes_to_the_next(self):
        s = session(self)
        s.wait_for_output(START)
        s.send("21март\r22июнь\r")
        s.wait_for_output(START + "21март\r\n22июнь\r\n" + "Oven" + NEXT + "Вы Рак")
        s.wait_for_key_wait()
        s.send("k")
        s.wait_for_output(START + "21март\r\n22июнь\r\nOven" + NEXT + "Вы Рак" + NEXT)

    def test_an_end_of_input_typed_ahead_ends_the_dialogue(self):
        s = session(self)
        s.wait_for_output(START)
        s.send("21март\r\x04")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertEqual(s.output, (START + "21март\r\nOven" + NEXT + RESET).encode())


if __name__ == "__main__":
    unittest.main()

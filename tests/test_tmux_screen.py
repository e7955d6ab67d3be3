"""The dialogue as a person sees it: a terminal window in tmux, with a job-control shell."""

import os
import shutil
import tempfile
import termios
import unittest

from dialogue import STARSIGN, environment
from tmux_window import PROMPT_ROW, RED_ON_AQUA, TITLE_ROW, Window


class ShellWindow(Window):
    """A window running a shell; dash, because it leaves the terminal's modes alone, so
    whatever a stopped program left behind is what the shell sees."""

    def __init__(self, folder):
        super().__init__(folder, "dash -i", environment(TERM="xterm"))

    def local_modes(self):
        fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    def is_waiting_for_key(self):
        return not self.local_modes() & (termios.ICANON | termios.ECHO)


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

        modes = os.path.join(self.folder, "modes")
        w.type(f"stty -a > {modes}; echo stty done")
        w.press("Enter")
        w.wait_for(lambda: any(row == "stty done" for row in w.rows()), "stty")
        with open(modes) as f:
            words = f.read().split()
        self.assertIn("echo", words)
        self.assertIn("icanon", words)

        w.type("fg")
        w.press("Enter")
        w.wait_for(w.is_waiting_for_key, "the key wait after fg")
        titles = sum(row.endswith(TITLE_ROW) for row in w.rows())
        w.press("q")
        w.wait_for(lambda: sum(row.endswith(TITLE_ROW) for row in w.rows()) > titles,
                   "the next title")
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
        typed = next(row for row in w.rows(colours=True) if row.endswith("21март"))
        self.assertIn(RED_ON_AQUA, typed)


if __name__ == "__main__":
    unittest.main()

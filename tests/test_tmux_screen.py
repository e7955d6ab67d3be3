"""The dialogue as a person sees it: a terminal window in tmux, the program started from a
shell. Job control in such a window is test_job_control's."""

import shutil
import tempfile
import unittest

from dialogue import STARSIGN
from tmux_window import PROMPT_ROW, RED_ON_AQUA, TITLE_ROW, ShellWindow


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class Screen(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.window = ShellWindow(folder.name)
        self.addCleanup(self.window.close)
        self.window.run(STARSIGN)
        self.window.wait_for_row(1, PROMPT_ROW)

    def test_start_screen_holds_only_the_title_and_prompt_in_red_on_aqua(self):
        rows = self.window.rows()
        self.assertEqual(rows[0], TITLE_ROW)
        self.assertEqual(rows[1], PROMPT_ROW)
        self.assertEqual("".join(rows[2:]), "")
        self.assertTrue(self.window.rows(colours=True)[0].startswith(RED_ON_AQUA))

    def test_answer_below_the_input_then_next_title_on_the_answers_line(self):
        w = self.window
        w.run("21март")
        w.wait_for_row(3, "Oven")
        self.assertEqual(w.rows()[2], "21март")
        w.wait_for(w.is_waiting_for_key, "the key wait")
        w.press("Space")
        w.wait_for_row(4, PROMPT_ROW)
        rows = w.rows()
        self.assertEqual(rows[3], "Oven" + TITLE_ROW)
        self.assertEqual("".join(rows[5:]), "")


if __name__ == "__main__":
    unittest.main()

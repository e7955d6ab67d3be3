"""Input typed ahead of the key wait."""

import os
import unittest

from dialogue import RESET
from pty_session import PtySession
from test_pty_dialogue import NEXT, START


def session(test, **options):
    s = PtySession(**options)
    test.addCleanup(s.close)
    return s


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

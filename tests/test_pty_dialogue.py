"""The dialogue on a real pseudo-terminal: exact bytes, input modes and exit statuses."""

import os
import tempfile
import time
import unittest

from dialogue import CLEAR, CYCLE, NEXT, RESET, START
from pty_session import PtySession


class Dialogue(unittest.TestCase):
    def setUp(self):
        self.session = PtySession()
        self.addCleanup(self.session.close)

    def test_start_answer_silent_wait_and_next_cycle(self):
        s = self.session
        s.wait_for_output(START)
        s.send("21март\r")
        s.wait_for_output(START + "21март\r\n" + "Oven")
        s.wait_for_key_wait()
        s.send("x")  # neither echoed nor read as input
        s.wait_for_output(START + "21март\r\nOven" + NEXT)
        s.wait_for_key_wait(False)

    def test_blank_lines_do_nothing(self):
        s = self.session
        s.wait_for_output(START)
        s.send("\r   \r\t\r")
        s.send("20апрель\r")
        s.wait_for_output(START + "\r\n   \r\n\t\r\n" + "20апрель\r\n" + "Oven")

    def test_two_keys_on_one_line(self):
        s = self.session
        s.wait_for_output(START)
        s.send("22июнь 23июль\r")
        s.wait_for_output(START + "22июнь 23июль\r\n" + "Вы Рак")
        s.wait_for_key_wait()
        s.send(" ")
        s.wait_for_output(START + "22июнь 23июль\r\nВы Рак" + NEXT + "Вы Лев")
        s.wait_for_key_wait()

    def test_day_and_month_apart_are_two_cycles_without_answer(self):
        s = self.session
        s.wait_for_output(START)
        s.send("21 март\r")
        s.wait_for_key_wait()
        s.send("a")
        s.wait_for_output(START + "21 март\r\n" + NEXT)
        s.wait_for_key_wait()
        s.send("b")
        s.wait_for_output(START + "21 март\r\n" + NEXT + NEXT)
        s.wait_for_key_wait(False)


class DumbTerminal(unittest.TestCase):
    def test_a_dumb_terminal_gets_no_escape_sequences_but_still_the_key_wait(self):
        s = PtySession(term="dumb")
        self.addCleanup(s.close)
        plain = CYCLE.replace("\n", "\r\n")
        s.wait_for_output(plain)
        s.send("21март\r")
        s.wait_for_key_wait()
        s.send("x")
        s.wait_for_output(plain + "21март\r\nOven" + plain)
        s.send("\x04")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertNotIn(b"\x1b", s.output)


class NoColor(unittest.TestCase):
    def test_no_color_set_and_not_empty_keeps_the_colours_off_but_not_the_clear(self):
        plain = CLEAR + CYCLE.replace("\n", "\r\n")
        for value, start in [("1", plain), ("yes", plain), ("", START)]:
            with self.subTest(NO_COLOR=value):
                s = PtySession(NO_COLOR=value)
                self.addCleanup(s.close)
                s.wait_for_output(start)
                s.send("21март\r")
                s.wait_for_key_wait()
                s.send("\x04")
                s.wait_for_key_wait(False)
                s.send("\x04")
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
                self.assertEqual("\x1b[31" in s.output.decode(), value == "")


class KeyPresses(unittest.TestCase):
    def test_no_byte_of_a_key_press_reaches_the_next_token(self):
        keys = {
            "up arrow": "\x1b[A",
            "F5": "\x1b[15~",
            "application-mode arrow": "\x1bOB",
            "Cyrillic letter": "ж",
            "lone Escape": "\x1b",
            "Alt+x": "\x1bx",
            "Ctrl+D": "\x04",
        }
        for name, key in keys.items():
            with self.subTest(key=name):
                s = PtySession()
                self.addCleanup(s.close)
                s.wait_for_output(START)
                s.send("21март\r")
                s.wait_for_key_wait()
                s.send(key)
                s.wait_for_key_wait(False)
                s.send("20апрель\r")
                s.wait_for_output(START + "21март\r\nOven" + NEXT + "20апрель\r\nOven")


class KeyPressInPieces(unittest.TestCase):
    def test_a_key_press_whose_bytes_arrive_apart_is_one_key(self):
        s = PtySession()
        self.addCleanup(s.close)
        s.wait_for_output(START)
        s.send("21март\r")
        s.wait_for_key_wait()
        s.send("\x1b")
        time.sleep(0.04)  # as over a slow link; well inside the wait for the rest
        s.send("[A")
        s.wait_for_key_wait(False)
        s.send("20апрель\r")
        s.wait_for_output(START + "21март\r\nOven" + NEXT + "20апрель\r\nOven")


class PipedInputOntoTheTerminal(unittest.TestCase):
    def test_each_answer_shows_before_the_colours_of_the_next_cycle(self):
        # No key wait follows an answer here: the colours come straight after it.
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n22июнь\n".encode())
            typed.seek(0)
            s = PtySession(stdin=typed.fileno())
            self.addCleanup(s.close)
            self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertEqual(s.output, (START + "Oven" + NEXT + "Вы Рак" + NEXT + RESET).encode())


class Endings(unittest.TestCase):
    """The dialogue's own ends; its ends by a signal are test_ending_signals'."""

    def test_ctrl_d_on_an_empty_line_ends_with_success(self):
        s = PtySession()
        self.addCleanup(s.close)
        s.wait_for_output(START)
        s.send("\x04")
        status = s.wait_for_exit()
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertEqual(s.output, (START + RESET).encode())
        self.assertTrue(s.has_line_input(), "echo and line input")

    def test_an_input_that_cannot_be_read_fails_before_the_window_is_touched(self):
        for name, redirection in [("closed", "<&-"), ("write-only", "0>/dev/null")]:
            with self.subTest(name):
                s = PtySession(wrapper=("sh", "-c", f'exec "$@" {redirection}', "sh"))
                self.addCleanup(s.close)
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 1)
                self.assertEqual(s.output, b"starsign: cannot read input: Bad file descriptor\r\n")


if __name__ == "__main__":
    unittest.main()

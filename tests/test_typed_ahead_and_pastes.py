"""Dates pasted and keys typed ahead on a pseudo-terminal: every pasted date gets its own
answer, in order, with no key press between them, and the pasted text shows on the terminal
once, as typed text does; a key pressed ahead of a wait ends that wait alone; a whole line
typed before an answer shows is read whole and is no answer to the key wait; an end of
input typed ahead ends the dialogue."""

import os
import re
import tempfile
import threading
import time
import unittest

from dialogue import CYCLE, NEXT, RESET, START, every_date
from pty_session import PtySession, started

ANSWERS = {date: answer for date, answer in every_date()}
ANSWER = re.compile("|".join(sorted({re.escape(a) for a in ANSWERS.values()}, key=len,
                                    reverse=True)).encode())


def dates(count):
    """`count` dates, one per line as a terminal pastes them (CR ends a line), spread over the
    year; past the 372 there are they come round again."""
    every = list(ANSWERS)
    return "".join(every[n * 7 % len(every)] + "\r" for n in range(count))


def in_pieces(text, size):
    """`text` as bytes in pieces of `size` bytes, cut wherever they fall."""
    data = text.encode()
    return [data[at:at + size] for at in range(0, len(data), size)]


def dialogue_for(typed):
    """The answers, in order, to the dates in `typed`, and the echo of `typed` as the
    terminal shows it."""
    answers = [ANSWERS[date.strip()] for date in typed.split("\r") if date.strip()]
    return answers, typed.replace("\r", "\r\n").encode()


class Woven:
    """Follows a terminal's output that is to be two texts woven together, each whole and
    in its own order: the program's, and the echo of what was typed (the kernel echoes as
    bytes arrive, between the program's writes)."""

    def __init__(self, program, echo):
        self.program = program
        self.echo = echo
        self.echoed = {0}  # for each way to read the output so far: how much was echo
        self.followed = 0

    def follow(self, output):
        for byte in output[self.followed:]:
            at = self.followed
            self.echoed = ({e for e in self.echoed
                            if at - e < len(self.program) and self.program[at - e] == byte}
                           | {e + 1 for e in self.echoed
                              if e < len(self.echo) and self.echo[e] == byte})
            if not self.echoed:
                return
            self.followed += 1

    def strayed(self):
        return not self.echoed

    def complete(self):
        return self.followed == len(self.program) + len(self.echo) and len(self.echo) in self.echoed


def paste(session, pieces, gap):
    """Writes `pieces` to the terminal `gap` seconds apart, while the caller reads."""
    def write():
        try:
            for n, piece in enumerate(pieces):
                if n:
                    time.sleep(gap)
                session.send(piece)
        except OSError:  # the program was ended before the paste was through
            pass

    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    return writer


class Pastes(unittest.TestCase):
    def assert_woven(self, s, woven, answers, what):
        s.wait_for(lambda: woven.follow(s.output) or woven.strayed() or woven.complete(), what)
        if woven.strayed():
            seen = [a.decode() for a in ANSWER.findall(s.output)]
            wrong = next((n for n, (a, b) in enumerate(zip(seen, answers)) if a != b), None)
            self.fail(f"the output strays at byte {woven.followed}: "
                      f"{s.output[woven.followed:woven.followed + 40]!r}; "
                      + (f"answer {wrong + 1} is {seen[wrong]}, not {answers[wrong]}"
                         if wrong is not None else f"{len(seen)} answers of {len(answers)}"))

    def test_every_pasted_date_gets_its_answer_in_order_and_shows_once(self):
        cases = [
            # name, typed and answered before the paste, the paste's pieces, the gap between
            # them in seconds, the session's options
            ("one write", "", [dates(300).encode()], 0, {}),
            ("37 bytes every 1 ms", "", in_pieces(dates(300), 37), 0.001, {}),
            ("1,448 bytes every 20 ms", "", in_pieces(dates(600), 1448), 0.02, {}),
            ("split inside a line", "", ["21март\r22ию".encode(),
                                         "нь\r23июль\r24август\r".encode()], 0.05, {}),
            ("in the key wait", "21март\r", ["22июнь\r23июль\r24август\r".encode()], 0, {}),
            ("37 bytes every 1 ms in the key wait", "21март\r", in_pieces(dates(300), 37),
             0.001, {}),
            # More than the terminal holds at a time: taken in many reads before line input
            # comes back.
            ("600 dates in one write in the key wait", "21март\r", [dates(600).encode()], 0, {}),
            ("a paste that begins with a space, in the key wait", "21март\r",
             [" 22июнь\r23июль\r".encode()], 0, {}),
            ("a terminal that is not the controlling one", "21март\r",
             in_pieces(dates(300), 37), 0.001, {"controlling": False}),
        ]
        for name, first, pieces, gap, options in cases:
            with self.subTest(name):
                s = PtySession(**options)
                self.addCleanup(s.close)
                s.wait_for_output(START)
                if first:
                    s.send(first)
                    s.wait_for_key_wait()
                typed = first + b"".join(pieces).decode()
                answers, echo = dialogue_for(typed)
                program = (START + NEXT.join(answers)).encode()
                woven = Woven(program, echo)
                writer = paste(s, pieces, gap)
                self.assert_woven(s, woven, answers, "every answer and the whole echo")
                writer.join()
                s.wait_for_key_wait()
                # The key wait after the last answer takes one key, which shows nothing.
                s.send("x")
                woven.program += NEXT.encode()
                self.assert_woven(s, woven, answers, "the next cycle")
                s.wait_for_key_wait(False)

    def test_text_taken_with_echo_off_shows_where_the_users_modes_echo_it(self):
        typed, pasted = "21март\r", "22июнь\r23июль\r24август\r"
        answers, echo = dialogue_for(typed + pasted)
        dialogue = (CYCLE + CYCLE.join(answers)).encode()
        cases = [
            # name, the session's options, whether its standard output is a file, what the
            # terminal shows of the echo
            ("the user's modes do not echo", {"echo": False}, False, b""),
            ("standard output is a file", {}, True, echo),
            ("standard output is a file and the input is read-only",
             {"input_read_only": True}, True, dialogue_for(typed)[1]),
        ]
        for name, options, to_file, shown in cases:
            with self.subTest(name):
                with tempfile.TemporaryFile() as output:
                    s = PtySession(stdout=output.fileno() if to_file else None, **options)
                    self.addCleanup(s.close)
                    s.send(typed)
                    s.wait_for_key_wait()
                    s.send(pasted)
                    program = b"" if to_file else (START + NEXT.join(answers)).encode()
                    woven = Woven(program, shown)
                    self.assert_woven(s, woven, answers, "the answers and the echo")
                    s.wait_for_key_wait()
                    if to_file:
                        s.wait_for(lambda: os.pread(output.fileno(), 1 << 16, 0) == dialogue,
                                   "the whole dialogue in the file")
                        self.assertEqual(s.output, shown)


class KeysPressedAhead(unittest.TestCase):
    def test_a_key_pressed_ahead_ends_one_wait_and_a_quick_second_press_the_next(self):
        keys = {"space": " ", "Enter": "\r", "letter": "x", "Cyrillic letter": "ж",
                "arrow": "\x1b[A"}
        for name, key in keys.items():
            with self.subTest(key=name):
                s = PtySession()
                self.addCleanup(s.close)
                s.wait_for_output(START)
                # Pressed before the first answer shows, then again as soon as the second does.
                s.send("22июнь 23июль 24август 24сентябрь\r" + key)
                s.wait_for(lambda: "Вы Лев".encode() in s.output, "the second answer")
                s.send(key)
                s.wait_for(lambda: "Вы Дева".encode() in s.output, "the third answer")
                moment = time.monotonic() + 0.3  # for a fourth answer that is not to come
                s.wait_for(lambda: time.monotonic() > moment, "a moment")
                self.assertFalse("Вы Весы".encode() in s.output,
                                 "a fourth answer: a press ended more than one wait")
                self.assertTrue(s.is_waiting_for_key())


class EndOfInputSeen(unittest.TestCase):
    def test_an_end_of_input_that_ended_the_word_skips_the_key_wait(self):
        s = PtySession()
        self.addCleanup(s.close)
        s.wait_for_output(START)
        s.send("21март\x04")  # ends the line, not the input
        s.wait_for_output(START + "21март")
        s.send("\x04")  # ends the input, and with it the word
        s.wait_for(lambda: s.is_waiting_for_key() or s.state() == "Z",
                   "the end, or a key wait")
        self.assertFalse(s.is_waiting_for_key(), "a key wait after the end of input")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertEqual(s.output, (START + "21март" + "Oven" + NEXT + RESET).encode())



class InputTypedAhead(unittest.TestCase):
    def test_a_whole_line_typed_ahead_is_read_whole_and_the_wait_goes_to_the_next(self):
        s = started(self)
        s.send("21март\r22июнь\r")
        s.wait_for_output(START + "21март\r\n22июнь\r\n" + "Oven" + NEXT + "Вы Рак")
        s.wait_for_key_wait()
        s.send("k")
        s.wait_for_output(START + "21март\r\n22июнь\r\nOven" + NEXT + "Вы Рак" + NEXT)

    def test_an_end_of_input_typed_ahead_ends_the_dialogue(self):
        s = started(self)
        s.send("21март\r\x04")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertEqual(s.output, (START + "21март\r\nOven" + NEXT + RESET).encode())


if __name__ == "__main__":
    unittest.main()

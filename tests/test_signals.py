"""Signals and job control at their edges: whatever arrives and when, the terminal gets only
whole characters and the program's own sequences, is put back while the program is stopped
or gone, and the program runs on after the last continue."""

import contextlib
import os
import random
import re
import shutil
import signal
import tempfile
import threading
import time
import unittest

from dialogue import CLEAR, COLOURS, CYCLE, RESET, START, TIMEOUT
from processes import process_sleeps
from pty_session import PtySession

PLAIN_CYCLE = CYCLE.replace("\n", "\r\n").encode()
PROGRAM_SEQUENCES = re.compile(b"|".join(re.escape(s.encode()) for s in (CLEAR, COLOURS, RESET)))


def pause(microseconds):
    """Busy-waits: sleep() is far too coarse for gaps this short."""
    end = time.perf_counter() + microseconds / 1e6
    while time.perf_counter() < end:
        pass


def started(test, **options):
    """The program on a pseudo-terminal of its own, its first title and prompt shown."""
    s = PtySession(**options)
    test.addCleanup(s.close)
    s.wait_for_output(START)
    return s


def in_key_wait(test, **options):
    s = started(test, **options)
    s.send("21март\r")
    s.wait_for_key_wait()
    # All output read so far, so that a later wait for the end of it waits for new output.
    s.wait_for(lambda: s.output.endswith(b"Oven"), "the answer")
    return s


class WholeOutput(unittest.TestCase):
    def assert_whole(self, output):
        """Every escape sequence is one the program writes; every character is whole."""
        for piece in PROGRAM_SEQUENCES.split(output):
            self.assertNotIn(b"\x1b", piece, "a sequence not the program's, or split")
            try:
                piece.decode("utf-8")
            except UnicodeDecodeError as error:
                self.fail(f"a character split: {error}")

    def test_stops_and_continues_during_piped_output_never_split_anything(self):
        tokens = 20000
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * tokens)
            typed.seek(0)
            s = PtySession(job=True, stdin=typed.fileno())
        self.addCleanup(s.close)

        stop = threading.Event()

        def bursts():
            rng = random.Random(1)
            while not stop.is_set():
                try:
                    if rng.random() < 0.3:
                        os.kill(s.pid, signal.SIGTSTP)
                        pause(rng.randrange(300))
                    for _ in range(rng.randrange(1, 20)):
                        os.kill(s.pid, signal.SIGCONT)
                except ProcessLookupError:
                    return
                time.sleep(0.001)

        sender = threading.Thread(target=bursts)
        sender.start()
        try:
            status = s.wait_for_exit()
        finally:
            stop.set()
            sender.join()
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assert_whole(s.output)
        text = PROGRAM_SEQUENCES.sub(b"", s.output)
        self.assertEqual(text, (PLAIN_CYCLE + b"Oven") * tokens + PLAIN_CYCLE)


class StopAndContinue(unittest.TestCase):
    def test_the_last_continue_wins_however_close_it_follows_a_stop(self):
        s = in_key_wait(self, job=True)
        rng = random.Random(2)
        deadline = time.monotonic() + TIMEOUT
        pairs = 0
        while pairs < 300 and time.monotonic() < deadline:
            os.kill(s.pid, signal.SIGTSTP)
            pause(rng.randrange(300))
            os.kill(s.pid, signal.SIGCONT)
            pairs += 1
            s.wait_for_state(running=True)
        s.wait_for_key_wait()
        time.sleep(0.2)
        self.assertNotEqual(s.state(), "T", "stopped after the last continue")
        self.assertTrue(s.is_waiting_for_key())
        s.send("x")
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the next cycle")

    def test_while_stopped_the_terminal_is_restored_and_comes_back_after(self):
        s = in_key_wait(self, job=True)
        os.kill(s.pid, signal.SIGTSTP)
        s.wait_for_state(running=False)
        s.wait_for(lambda: s.output.endswith(RESET.encode()), "the default colours")
        self.assertFalse(s.is_waiting_for_key(), "echo and line input while stopped")
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for_key_wait()
        s.wait_for(lambda: s.output.endswith(RESET.encode() + COLOURS.encode()), "the colours")

    def test_ctrl_z_where_no_stop_is_possible_keeps_the_key_wait(self):
        # The program leads its session: its process group is orphaned, the stop is dropped.
        s = in_key_wait(self)
        s.send("\x1a")
        s.wait_for(lambda: s.output.endswith(RESET.encode() + COLOURS.encode()),
                   "the terminal put back and brought back")
        self.assertTrue(s.is_waiting_for_key())
        s.send("k")
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the next cycle, with no Enter")
        self.assertNotIn(b"k", s.output[len(START):], "the key shows nothing")


class ShownAgainAfterAStop(unittest.TestCase):
    """Stopped in the word prompt and back in the foreground, the program shows its title
    and prompt again, as a line editor does; a continue without a stop, or in the
    background, shows nothing."""

    def test_continues_alone_show_nothing_and_a_stop_then_the_foreground_shows_the_prompt(self):
        s = started(self, job=True)
        for _ in range(20):
            slept = process_sleeps(s.pid)
            os.kill(s.pid, signal.SIGCONT)
            s.wait_for(lambda: process_sleeps(s.pid) > slept and s.state() == "S",
                       "the continue taken")
        os.kill(s.pid, signal.SIGTSTP)
        s.wait_for_state(running=False)
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for_output(START + RESET + COLOURS + PLAIN_CYCLE.decode())

    def test_continued_in_the_background_it_stops_for_input_and_shows_the_prompt_in_front(self):
        s = started(self, job=True)
        os.kill(s.pid, signal.SIGTSTP)
        s.wait_for_state(running=False)
        s.give_terminal_to(s.shells_group())
        os.kill(s.pid, signal.SIGCONT)  # bg: its read stops it, as it would any job
        s.wait_for(lambda: s.state() == "T", "the stop for terminal input")
        s.give_terminal_to(s.pid)
        os.kill(s.pid, signal.SIGCONT)  # fg
        s.wait_for_output(START + RESET + COLOURS + PLAIN_CYCLE.decode())
        s.send("21март\r")
        s.wait_for(lambda: s.output.endswith("21март\r\nOven".encode()), "the answer")


class KeyPressGap(unittest.TestCase):
    def test_a_signal_while_waiting_for_the_rest_of_a_key_press_loses_no_key(self):
        s = in_key_wait(self)
        s.send("\x1b")
        time.sleep(0.03)  # well inside the wait for the rest of the key press
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the lone Escape taken as a key")
        s.send("20апрель\r")
        s.wait_for(lambda: s.output.endswith("20апрель\r\nOven".encode()),
                   "the next date read whole")



class EndingAfterAStop(unittest.TestCase):
    """Stopped and brought back in the key wait, the program still knows its colours are on
    the screen: ending from the key wait takes them back."""

    def stopped_and_continued(self, **options):
        s = PtySession(job=True, **options)
        self.addCleanup(s.close)
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the prompt")
        s.send("21март\r")
        s.wait_for_key_wait()
        s.wait_for(lambda: s.output.endswith(b"Oven"), "the answer")
        os.kill(s.pid, signal.SIGTSTP)
        s.wait_for_state(running=False)
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for_state(running=True)
        s.wait_for_key_wait()
        return s

    def test_ending_from_the_key_wait_after_a_stop_resets_the_colours(self):
        for name, keys, number in [("Ctrl+C", "\x03", signal.SIGINT),
                                   ("SIGTERM", None, signal.SIGTERM)]:
            with self.subTest(name):
                s = self.stopped_and_continued()
                s.wait_for(lambda: s.output.endswith((RESET + COLOURS).encode()), "the colours")
                if keys:
                    s.send(keys)
                else:
                    os.kill(s.pid, number)
                status = s.wait_for_exit()
                self.assertEqual(os.WTERMSIG(status), number)
                self.assertTrue(s.output.endswith((RESET + COLOURS + RESET).encode()),
                                s.output[-40:])
                self.assertFalse(s.is_waiting_for_key(), "echo and line input")

    def test_with_no_color_no_colour_comes_back_after_a_stop(self):
        s = self.stopped_and_continued(NO_COLOR="1")
        s.send("x")
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the next cycle")
        s.send("\x04")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertNotIn(b"\x1b[31", s.output)


class KeyPressGapPastItsEnd(unittest.TestCase):
    def test_a_stop_longer_than_the_gap_ends_the_key_press_when_it_goes_on(self):
        s = in_key_wait(self)
        s.send("\x1b")
        time.sleep(0.03)  # inside the wait for the rest of the key press
        os.kill(s.pid, signal.SIGSTOP)
        time.sleep(0.3)  # the gap's end passes while the program is stopped
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the lone Escape taken as a key")
        s.send("20апрель\r")
        s.wait_for(lambda: s.output.endswith("20апрель\r\nOven".encode()),
                   "the next date read whole")


@contextlib.contextmanager
def inherited(ignored=(), blocked=()):
    """What a program started meanwhile inherits: `ignored` signals ignored (as a shell's
    trap '' leaves them) and `blocked` ones in its signal mask."""
    handlers = {number: signal.signal(number, signal.SIG_IGN) for number in ignored}
    mask = signal.pthread_sigmask(signal.SIG_BLOCK, blocked)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, mask)
        for number, handler in handlers.items():
            signal.signal(number, handler)


class InheritedSignals(unittest.TestCase):
    def assert_quiet_key_wait_goes_on(self, s):
        """Nothing is written, the key wait holds, and a key ends it as ever."""
        shown = len(s.output)
        moment = time.monotonic() + 0.2  # for anything the program would do, read meanwhile
        s.wait_for(lambda: time.monotonic() > moment, "a moment")
        self.assertNotEqual(s.state(), "T", "stopped")
        self.assertEqual(s.output[shown:], b"", "the terminal was touched")
        self.assertTrue(s.is_waiting_for_key())
        s.send("k")
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the next cycle")

    def test_ctrl_z_with_sigtstp_ignored_keeps_the_quiet_key_wait(self):
        with inherited(ignored=[signal.SIGTSTP]):
            s = in_key_wait(self, job=True)
        s.send("\x1a")
        self.assert_quiet_key_wait_goes_on(s)




def under_strace(*options):
    """A wrapper that runs the program under strace in its own process, the tracer out of its
    process group (-DD), so that only the program gets the terminal's signals."""
    return [shutil.which("strace"), "-f", "-DD", "-qq", "-o", os.devnull, "--seccomp-bpf",
            *options]


def is_stopped(s):
    return s.state() in ("T", "t")  # t: stopped while traced


@unittest.skipUnless(shutil.which("strace"), "needs strace")
class StopsWithFaultsInjected(unittest.TestCase):
    def test_without_a_watch_for_the_pending_stop_ctrl_z_still_stops_the_program(self):
        s = in_key_wait(self, job=True, wrapper=under_strace(
            "-e", "trace=signalfd4", "-e", "inject=signalfd4:error=EMFILE"))
        s.send("\x1a")
        s.wait_for(lambda: is_stopped(s), "the program to stop")
        time.sleep(0.2)
        self.assertTrue(is_stopped(s), "it went on by itself")
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for(lambda: not is_stopped(s), "the program to go on")
        s.wait_for_key_wait()
        s.send("k")
        s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE), "the next cycle")

    def test_a_continue_while_the_terminal_is_put_back_for_a_stop_cancels_the_stop(self):
        # Every write from the one that puts the colours back is held up long enough for the
        # continue to come while the program has yet to stop. No stop happened: the word
        # prompt is not shown again.
        for waiting in [True, False]:
            with self.subTest(in_key_wait=waiting):
                held = f"inject=write:delay_exit=300000:when={3 if waiting else 2}+"
                wrapper = under_strace("-e", "trace=write", "-e", held)
                s = (in_key_wait if waiting else started)(self, job=True, wrapper=wrapper)
                os.kill(s.pid, signal.SIGTTIN)
                s.wait_for(lambda: s.output.endswith(RESET.encode()), "the terminal put back")
                os.kill(s.pid, signal.SIGCONT)
                s.wait_for(lambda: s.output.endswith((RESET + COLOURS).encode()),
                           "the colours again")
                s.wait_for_key_wait(waiting)
                time.sleep(0.5)
                self.assertFalse(is_stopped(s), "stopped after the last continue")
                self.assertTrue(s.output.endswith((RESET + COLOURS).encode()), s.output[-40:])
                s.send("k" if waiting else "21март\r")
                s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE if waiting else b"Oven"),
                           "the next cycle" if waiting else "the answer")


if __name__ == "__main__":
    unittest.main()

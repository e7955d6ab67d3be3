"""Ending signals: whichever ends the program, by a key or sent by hand, in the key wait or
while it reads, on its controlling terminal or another, with its output stopped or its
input always ready, the program ends by that signal, at once, and gives the terminal back
(line input and echo, the default colours) on a fresh line; a text the signal cuts is
finished, and no more. Ending signals ignored at start stay ignored; blocked ones still end
it."""

import itertools
import os
import random
import signal
import subprocess
import tempfile
import termios
import time
import unittest
from dataclasses import dataclass

from dialogue import (CLEAR, COLOURS, CYCLE, PLAIN_CYCLE, PROMPT, RESET, STARSIGN, TITLE,
                      environment, read_exactly, split_by_mistake)
from processes import QUICK, wait_for_end
from pty_session import in_key_wait, inherited, session, started
from tracing import STRACE, inject, under_strace


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:  # a real-time signal
        return f"SIGRTMIN+{number - signal.SIGRTMIN}"


@dataclass(frozen=True)
class Ending:
    """An ending signal, and how and where it reaches the program."""
    signal: int
    key: str = None  # the key that sends it; None: sent by hand
    key_wait: bool = True  # sent in the key wait, or while the program reads a date
    controlling: bool = True  # the terminal is the program's controlling terminal
    output_stopped: bool = False  # Ctrl+S first: the terminal takes no more output
    blocked: bool = False  # blocked by whoever started the program

    def __str__(self):
        how = f"key {self.key!r}" if self.key else "sent"
        where = "in the key wait" if self.key_wait else "while reading"
        return " ".join([signal_name(self.signal), how, where] +
                        [name for name in ("output_stopped", "blocked") if getattr(self, name)] +
                        ([] if self.controlling else ["not the controlling terminal"]))


ENDINGS = [
    Ending(signal.SIGINT, "\x03", key_wait=False),
    Ending(signal.SIGINT, "\x03"),
    Ending(signal.SIGQUIT, "\x1c"),
    Ending(signal.SIGTERM),
    Ending(signal.SIGHUP),
    # Every other signal whose default action ends a process.
    *(Ending(number) for number in [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                                    signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                                    signal.SIGRTMIN + 1, signal.SIGRTMAX]),
    # A terminal with no job control over the program (a new session, a terminal opened by
    # path) is the program's, as in the foreground.
    *(Ending(number, key_wait=waiting, controlling=False)
      for number in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT]
      for waiting in [False, True]),
    # No reset can be written then; the modes are given back all the same.
    *(Ending(number, key_wait=waiting, output_stopped=True)
      for number in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT] for waiting in [False, True]),
    *(Ending(number, key_wait=waiting, blocked=True)
      for number in [signal.SIGTERM, signal.SIGHUP] for waiting in [False, True]),
]


class EndingSignals(unittest.TestCase):
    def test_an_ending_signal_ends_it_at_once_by_that_signal_with_the_terminal_given_back(self):
        for ending in ENDINGS:
            with self.subTest(str(ending)):
                with inherited(blocked=[ending.signal] if ending.blocked else []):
                    start = in_key_wait if ending.key_wait else started
                    s = start(self, controlling=ending.controlling,
                              watch_flow=ending.output_stopped)
                if ending.output_stopped:
                    s.send("\x13")
                    s.wait_for(lambda: s.output_stopped, "the output stopped")
                s.wait_until_asleep_in("pselect6")
                if ending.key:
                    s.send(ending.key)
                else:
                    os.kill(s.pid, ending.signal)
                # At once: the wait for the end fails once the program rests.
                status = s.wait_for_exit()
                self.assertTrue(os.WIFSIGNALED(status), status)
                self.assertEqual(os.WTERMSIG(status), ending.signal)
                self.assertTrue(s.has_line_input(), "echo and line input")
                if not ending.output_stopped:
                    self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])

    def test_an_ending_signal_ends_it_while_input_is_always_ready(self):
        # Input that never makes the program wait: the wait's descriptor is ready at once.
        # Without a watch for pending signals (no signalfd), every wait asks for them.
        outputs = ["terminal", "pipe"] + (["pipe, no watch"] if STRACE else [])
        for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]:
            for output in outputs:
                with self.subTest(number.name, output=output):
                    with open("/dev/zero", "rb") as zeros:
                        if output == "terminal":
                            s = started(self, stdin=zeros.fileno())
                            pid, ended = s.pid, s.wait_for_exit
                        else:
                            wrapper, extra = under_strace(
                                "-f", "--seccomp-bpf", "trace=signalfd4",
                                inject("signalfd4", "EMFILE"), detached=True)
                            if output == "pipe":
                                wrapper, extra = [], {}
                            process = subprocess.Popen([*wrapper, STARSIGN], stdin=zeros,
                                                       stdout=subprocess.PIPE,
                                                       env=environment(**extra))
                            self.addCleanup(process.stdout.close)
                            self.addCleanup(process.kill)
                            read_exactly(process.stdout.fileno(), CYCLE.encode())
                            pid = process.pid
                            ended = lambda quick: wait_for_end(process, quick)  # noqa: E731
                    os.kill(pid, number)
                    # At once: within two seconds of the program's own time, or of its rest.
                    status = ended(quick=2)
                    if output == "terminal":
                        self.assertTrue(os.WIFSIGNALED(status), status)
                        self.assertEqual(os.WTERMSIG(status), number)
                        self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])
                        self.assertTrue(s.has_line_input(), "echo and line input")
                    else:
                        self.assertEqual(status, -number)

    def test_a_stopped_job_whose_terminal_hangs_up_ends_by_sighup(self):
        for waiting in [False, True]:
            with self.subTest(in_key_wait=waiting):
                s = in_key_wait(self, job=True) if waiting else started(self, job=True)
                os.kill(s.pid, signal.SIGTSTP)
                s.wait_for_state(running=False)
                s.hang_up()
                # What a shell sends its jobs when its terminal goes.
                os.kill(s.pid, signal.SIGHUP)
                os.kill(s.pid, signal.SIGCONT)
                status = s.wait_for_exit()
                self.assertTrue(os.WIFSIGNALED(status), status)
                self.assertEqual(os.WTERMSIG(status), signal.SIGHUP)


class InheritedEndingSignals(unittest.TestCase):
    def test_ending_signals_ignored_at_start_stay_ignored(self):
        for number in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]:
            with self.subTest(number.name):
                with inherited(ignored=[number]):
                    s = in_key_wait(self)
                os.kill(s.pid, number)
                s.check_quiet_key_wait_goes_on()


class GivenBackOnAFreshLine(unittest.TestCase):
    """The terminal goes back with the cursor at the start of a line, so that what the shell
    writes then (its job line, "Quit") starts a line of its own; a file gets only the
    dialogue's bytes."""

    def test_the_cursor_goes_to_a_fresh_line_only_from_the_middle_of_one_on_a_terminal(self):
        prompt_end = PLAIN_CYCLE[-10:]
        # A key or a signal sent; SIGTERM while reading, as Ctrl+C would echo "^C" there.
        # Ctrl+Z stops rather than ends it, and gives the terminal back the same way.
        cases = [("Ctrl+Z in the key wait", "\x1a", True, "Oven\r\n" + RESET),
                 ("Ctrl+\\ in the key wait", "\x1c", True, "Oven\r\n" + RESET),
                 ("Ctrl+C in the key wait", "\x03", True, "Oven\r\n" + RESET),
                 ("SIGTERM while reading", signal.SIGTERM, False, prompt_end + RESET)]
        for name, sent, waiting, end in cases:
            with self.subTest(name):
                s = in_key_wait(self, job=True) if waiting else started(self, job=True)
                if isinstance(sent, str):
                    s.send(sent)
                else:
                    os.kill(s.pid, sent)
                s.wait_for(lambda: s.output.endswith(RESET.encode()), "the terminal given back")
                self.assertTrue(s.output.endswith(end.encode()), s.output[-40:])

    def test_output_into_a_file_gets_no_line_of_its_own(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "output")
            s = session(self, wrapper=("sh", "-c", f'exec "$@" > {path}', "sh"))
            s.send("21март\r")
            s.wait_for_key_wait()
            s.send("\x1c")  # Ctrl+\\
            self.assertEqual(os.WTERMSIG(s.wait_for_exit()), signal.SIGQUIT)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), (CYCLE + "Oven").encode())


def without_output_processing(s):
    """A write then stops at whatever byte the terminal's room ends, not only where a line
    does."""
    modes = termios.tcgetattr(s.fd)
    modes[1] &= ~termios.OPOST
    termios.tcsetattr(s.fd, termios.TCSANOW, modes)


class OutputCutByAnEndingSignal(unittest.TestCase):
    def test_sigterm_while_a_slow_terminal_drains_the_output_leaves_whole_texts(self):
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * 20000)
            rng = random.Random(4)
            for trial in range(30):
                with self.subTest(trial=trial):
                    typed.seek(0)
                    s = session(self, stdin=typed.fileno())
                    without_output_processing(s)
                    self.drain_slowly_and_end(s, rng.uniform(0.02, 0.1))
                    self.assertTrue(os.WIFSIGNALED(s.status), s.status)
                    self.assertEqual(os.WTERMSIG(s.status), signal.SIGTERM)
                    self.assertIsNone(split_by_mistake(s.output))
                    # The terminal kept taking bytes, so the text was finished in time.
                    self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])

    def test_sigterm_finishes_the_text_it_cut_and_no_more(self):
        # A cycle's texts go out together in one write; the one the signal cuts is finished,
        # not the rest of them.
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * 20000)
            typed.seek(0)
            s = session(self, stdin=typed.fileno(), watch_flow=True)
            without_output_processing(s)
            s.wait_for(lambda: len(s.output) > 4096, "the output")
            s.send("\x13")  # Ctrl+S: from here on the terminal takes nothing
            s.wait_for(lambda: s.output_stopped, "the output stopped")
            s.wait_until_asleep_in("write")
            while s.read_some(0.3):  # what the terminal took before
                pass
            taken = len(s.output)
            os.kill(s.pid, signal.SIGTERM)
            s.send("\x11")  # Ctrl+Q, within the time the rest of a cut text is given
            s.wait_for_exit()
        texts = [CLEAR, COLOURS, TITLE, PROMPT] + ["Oven", COLOURS, TITLE, PROMPT] * 20000
        ends = list(itertools.accumulate(len(text.encode()) for text in texts))
        cut = next(n for n, end in enumerate(ends) if end >= taken)
        # After the answer, or the colours that follow it, the cursor is inside a line.
        fresh_line = "\n" if texts[cut] == "Oven" or texts[cut - 1] == "Oven" else ""
        self.assertEqual(s.output,
                         "".join(texts).encode()[:ends[cut]] + (fresh_line + RESET).encode())

    @staticmethod
    def drain_slowly_and_end(s, seconds):
        """Reads a little at a time, sends SIGTERM after `seconds`, reads on until the end."""
        end_at = time.monotonic() + seconds
        give_up = None
        while True:
            if give_up is None and time.monotonic() > end_at:
                os.kill(s.pid, signal.SIGTERM)
                give_up = time.monotonic() + QUICK
            pid, status = os.waitpid(s.leader, os.WNOHANG)
            if pid:
                s.status = status
                break
            if give_up is not None and time.monotonic() > give_up:
                raise AssertionError("SIGTERM did not end the program")
            s.read_some(0.001, size=64)
            time.sleep(0.001)
        while s.read_some(0):
            pass


if __name__ == "__main__":
    unittest.main()

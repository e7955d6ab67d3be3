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


class OutputCutByAnEndingSignal(unittest.TestCase):
    """The program gives the terminal 50 ms to take the rest of a text an ending signal cut.
    On a loaded machine the terminal may not take it: the test's reads (the slow terminal)
    may lag, the program wait for a processor, or the kernel's worker that moves the bytes
    across the pseudo-terminal lag, and the program then rightly leaves the text unfinished.
    A trial in which, from the signal to the end, no output came for STALL seconds, the reads
    were that far apart or the program waited that long for a processor, is made again, up
    to ATTEMPTS times; a text left unfinished without such a stall fails at once."""

    STALL = 0.01
    ATTEMPTS = 10

    def test_sigterm_while_a_slow_terminal_drains_the_output_leaves_whole_texts(self):
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * 20000)
            rng = random.Random(4)
            for trial in range(30):
                with self.subTest(trial=trial):
                    seconds = rng.uniform(0.02, 0.1)
                    for attempt in range(self.ATTEMPTS):
                        typed.seek(0)
                        s = session(self, stdin=typed.fileno(), output_processing=False)
                        stalled = self.drain_slowly_and_end(s, seconds)
                        if s.output.endswith(RESET.encode()) or not stalled:
                            break
                    self.assertTrue(os.WIFSIGNALED(s.status), s.status)
                    self.assertEqual(os.WTERMSIG(s.status), signal.SIGTERM)
                    self.assertIsNone(split_by_mistake(s.output))
                    # The terminal kept taking bytes, so the text was finished in time.
                    self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])

    def test_sigterm_finishes_the_text_it_cut_and_no_more(self):
        # A cycle's texts go out together in one write; the one the signal cuts is finished,
        # not the rest of them.
        texts = [CLEAR, COLOURS, TITLE, PROMPT] + ["Oven", COLOURS, TITLE, PROMPT] * 20000
        ends = list(itertools.accumulate(len(text.encode()) for text in texts))
        for attempt in range(self.ATTEMPTS):
            s, taken, stalled = self.cut_while_output_is_stopped()
            cut = next(n for n, end in enumerate(ends) if end >= taken)
            # After the answer, or the colours that follow it, the cursor is inside a line.
            fresh_line = "\n" if texts[cut] == "Oven" or texts[cut - 1] == "Oven" else ""
            expected = "".join(texts).encode()[:ends[cut]] + (fresh_line + RESET).encode()
            if s.output == expected or not stalled:
                break
        self.assertEqual(s.output, expected)

    def stalled(self, s, signalled, delay, ended, longest_gap=0):
        """Whether, from the signal to the end, output stopped coming for STALL seconds, or
        the program waited that long for a processor, or the test's reads were that far
        apart (`longest_gap`)."""
        times = [signalled, *(t for t in s.arrivals if t > signalled), ended]
        quiet = max(later - earlier for earlier, later in zip(times, times[1:]))
        return max(quiet, s.run_delay() - delay, longest_gap) >= self.STALL

    def cut_while_output_is_stopped(self):
        """Stops the terminal's output (Ctrl+S) under a stream of answers, sends SIGTERM and
        lets the output go on (Ctrl+Q). Returns the session, how many bytes the terminal had
        taken, and whether the trial stalled."""
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * 20000)
            typed.seek(0)
            s = session(self, stdin=typed.fileno(), output_processing=False, watch_flow=True)
            s.wait_for(lambda: len(s.output) > 4096, "the output")
            s.send("\x13")  # Ctrl+S: from here on the terminal takes nothing
            s.wait_for(lambda: s.output_stopped, "the output stopped")
            s.wait_until_asleep_in("write")
            while s.read_some(0.3):  # what the terminal took before
                pass
            taken = len(s.output)
            delay = s.run_delay()
            signalled = time.monotonic()
            os.kill(s.pid, signal.SIGTERM)
            s.send("\x11")  # Ctrl+Q, within the time the rest of a cut text is given
            s.wait_for_exit()
        return s, taken, self.stalled(s, signalled, delay, s.ended_at)

    def drain_slowly_and_end(self, s, seconds):
        """Reads a little at a time, sends SIGTERM `seconds` after the output has begun
        (the signal would find a program still starting otherwise), reads on until the end.
        Returns whether the trial stalled."""
        s.wait_for(lambda: s.output, "the output")
        end_at = time.monotonic() + seconds
        signalled = None
        longest_gap = 0
        last = time.monotonic()
        while True:
            now = time.monotonic()
            if signalled is None and now > end_at:
                delay = s.run_delay()
                os.kill(s.pid, signal.SIGTERM)
                signalled = now
            elif signalled is not None:
                longest_gap = max(longest_gap, now - last)
            last = now
            if os.waitid(os.P_PID, s.leader, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                stalled = self.stalled(s, signalled, delay, now, longest_gap)
                s.status = os.waitpid(s.leader, 0)[1]
                break
            if signalled is not None and now > signalled + QUICK:
                raise AssertionError("SIGTERM did not end the program")
            s.read_some(0.001, size=64)
            time.sleep(0.001)
        s.read_to_the_end()
        return stalled


if __name__ == "__main__":
    unittest.main()

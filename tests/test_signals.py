"""Signals and job control at their edges: whatever arrives and when, the terminal gets only
whole characters and the program's own sequences, is put back while the program is stopped
or gone, and the program runs on after the last continue."""

import os
import re
import shutil
import signal
import time
import unittest

from dialogue import CLEAR, COLOURS, CYCLE, RESET, START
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



if __name__ == "__main__":
    unittest.main()

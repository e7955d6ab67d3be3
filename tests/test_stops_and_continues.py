"""Stops and continues, sent by hand or by a shell: while stopped the terminal is the user's
(line input, echo, the default colours), and a continue in the foreground takes it again;
the last continue wins however close it follows a stop; where no stop is possible the
program goes on; output stopped and continued is never split; a continue in the background
gives the terminal up and one back in the foreground takes it over. A shell here is the
session's leader acting as one (see PtySession); bash and dash themselves are in
test_job_control."""

import os
import random
import signal
import tempfile
import threading
import time
import unittest

from dialogue import (COLOURS, PLAIN_CYCLE, PROGRAM_SEQUENCES, RESET, START, TIMEOUT, TITLE,
                      split_by_mistake)
from processes import SYSTEM_CALLS, ignored_signals, process_sleeps, system_call
from pty_session import in_key_wait, inherited, pause, session, started
from tracing import STRACE, ordinals, under_strace

STOPS = [signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU]
PROMPT_SHOWN = PLAIN_CYCLE.encode()


def is_stopped(s):
    return s.state() in ("T", "t")  # t: stopped while traced


class StopsSentByHand(unittest.TestCase):
    def test_each_stop_in_the_key_wait_gives_the_terminal_back_until_the_continue(self):
        for stop in STOPS:
            with self.subTest(stop.name):
                s = in_key_wait(self, job=True)
                os.kill(s.pid, stop)
                s.wait_for_state(running=False)
                s.wait_for(lambda: s.output.endswith(RESET.encode()), "the default colours")
                self.assertTrue(s.has_line_input(), "echo and line input while stopped")
                os.kill(s.pid, signal.SIGCONT)
                s.wait_for_key_wait()
                s.wait_for(lambda: s.output.endswith((RESET + COLOURS).encode()), "the colours")
                s.send("\x03")  # the colours painted again after the continue are reset too
                status = s.wait_for_exit()
                self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
                self.assertTrue(s.output.endswith((COLOURS + RESET).encode()), s.output[-40:])
                self.assertTrue(s.has_line_input())

    def test_every_stop_restores_the_terminal_and_a_stop_while_reading_keeps_line_input(self):
        s = in_key_wait(self, job=True)
        for _ in range(2):  # the second stop finds the stops held again
            os.kill(s.pid, signal.SIGTSTP)
            s.wait_for_state(running=False)
            self.assertTrue(s.has_line_input())
            os.kill(s.pid, signal.SIGCONT)
            s.wait_for_key_wait()
        s.send("x")
        s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the prompt")
        os.kill(s.pid, signal.SIGTSTP)  # while reading, after the key wait is over
        s.wait_for_state(running=False)
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for(lambda: s.output.endswith((COLOURS + PLAIN_CYCLE).encode()),
                   "the colours, the title and the prompt back")
        s.stays(s.has_line_input, 0.1, "no key wait's mode outside it")
        s.send("20апрель\r")
        s.wait_for(lambda: s.output.endswith("20апрель\r\nOven".encode()), "the date echoed")

    def test_the_last_continue_wins_however_close_it_follows_a_stop(self):
        # Each stop with its pairs of stop and continue, the widest gap between the two in
        # microseconds, and the seed of the gaps.
        for stop, pairs, widest, seed in [(signal.SIGTSTP, 300, 300, 2),
                                          (signal.SIGTTIN, 400, 60, signal.SIGTTIN),
                                          (signal.SIGTTOU, 400, 60, signal.SIGTTOU)]:
            with self.subTest(stop.name):
                s = in_key_wait(self, job=True)
                rng = random.Random(int(seed))
                deadline = time.monotonic() + TIMEOUT
                for pair in range(pairs):
                    if time.monotonic() > deadline:
                        break
                    os.kill(s.pid, stop)
                    pause(rng.randrange(widest))
                    os.kill(s.pid, signal.SIGCONT)
                    s.wait_for(lambda: s.state() != "T", f"the program to run after pair {pair}")
                s.wait_for_key_wait()
                s.stays(lambda: s.state() != "T" and s.is_waiting_for_key(), 0.2,
                        "the key wait after the last continue")
                s.send("x")
                s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the next cycle")

    def test_a_signal_while_waiting_for_the_rest_of_a_key_press_loses_no_key(self):
        # A continue inside the wait for the rest of a key press; a stop that lasts past the
        # wait's end, which then ends the key press as the program goes on.
        for name, stop in [("SIGCONT", None), ("SIGSTOP past the gap", signal.SIGSTOP)]:
            with self.subTest(name):
                s = in_key_wait(self)
                s.wait_until_asleep_in("pselect6")
                slept = process_sleeps(s.pid)
                s.send("\x1b")
                s.wait_for(lambda: process_sleeps(s.pid) > slept and s.state() == "S",
                           "the wait for the rest of the key press")
                if stop:
                    os.kill(s.pid, stop)
                    s.wait_for_state(running=False)
                    time.sleep(0.3)  # the gap's end passes while the program is stopped
                os.kill(s.pid, signal.SIGCONT)
                s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the lone Escape taken as a key")
                s.send("20апрель\r")
                s.wait_for(lambda: s.output.endswith("20апрель\r\nOven".encode()),
                           "the next date read whole")


class EndingAfterAStop(unittest.TestCase):
    """Stopped and brought back in the key wait, the program still knows its colours are on
    the screen: ending from the key wait takes them back."""

    def stopped_and_continued(self, **options):
        s = session(self, job=True, **options)
        s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the prompt")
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
                self.assertTrue(s.has_line_input(), "echo and line input")

    def test_with_no_color_no_colour_comes_back_after_a_stop(self):
        s = self.stopped_and_continued(NO_COLOR="1")
        s.send("x")
        s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the next cycle")
        s.send("\x04")
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)
        self.assertNotIn(b"\x1b[31", s.output)


class WhereNoStopIsPossible(unittest.TestCase):
    def test_ctrl_z_where_no_stop_is_possible_keeps_the_key_wait(self):
        # The program leads its session: its process group is orphaned, the stop is dropped.
        s = in_key_wait(self)
        s.send("\x1a")
        s.wait_for(lambda: s.output.endswith((RESET + COLOURS).encode()),
                   "the terminal put back and brought back")
        self.assertTrue(s.is_waiting_for_key())
        s.send("k")
        s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the next cycle, with no Enter")
        self.assertNotIn(b"k", s.output[len(START):], "the key shows nothing")

    def test_ctrl_z_with_sigtstp_ignored_keeps_the_quiet_key_wait(self):
        with inherited(ignored=[signal.SIGTSTP]):
            s = in_key_wait(self, job=True)
        s.send("\x1a")
        s.check_quiet_key_wait_goes_on()

    def test_under_tostop_its_first_write_in_an_orphaned_group_fails_with_nothing_written(self):
        s = session(self, job=True, background=True, orphaned=True, tostop=True)
        self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 1)
        self.assertNotIn(TITLE.strip().encode(), s.output)


class StandardErrorClosed(unittest.TestCase):
    def test_its_watch_for_stops_is_not_put_in_the_place_of_standard_error(self):
        s = session(self, job=True, wrapper=("sh", "-c", 'exec "$@" 2>&-', "sh"))
        s.wait_for_output(START)
        standard_error = f"/proc/{s.pid}/fd/2"
        if os.path.lexists(standard_error):
            self.fail(f"standard error is {os.readlink(standard_error)}")
        s.send("\x1a")
        s.wait_for_state(running=False)
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for_state(running=True)
        s.send("21март\r")
        s.wait_for(lambda: s.output.endswith(b"Oven"), "the answer")


class PipedInputOntoTheTerminal(unittest.TestCase):
    def test_stops_and_continues_during_piped_output_never_split_anything(self):
        tokens = 20000
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * tokens)
            typed.seek(0)
            s = session(self, job=True, stdin=typed.fileno())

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
        self.assertIsNone(split_by_mistake(s.output))
        text = PROGRAM_SEQUENCES.sub(b"", s.output)
        self.assertEqual(text, (PROMPT_SHOWN + b"Oven") * tokens + PROMPT_SHOWN)


class TheForegroundTakenAndGiven(unittest.TestCase):
    """The shell moves the terminal between its own group and the program's."""

    def test_bg_then_fg_at_once_always_leaves_the_job_running_in_the_foreground(self):
        # The background read stops it by SIGTTIN around the moment fg continues it.
        s = session(self, job=True, background=True)
        s.wait_for_state(running=False)  # its first read, in the background
        s.give_terminal_to(s.pid)
        os.killpg(s.pid, signal.SIGCONT)  # fg
        gaps = list(range(0, 400, 5))  # microseconds between bg and fg
        for round_ in range(300):
            while s.read_some(0):  # a terminal that shows everything at once
                pass
            s.wait_for(lambda: s.state() == "S", f"the job to run after fg in round {round_}")
            self.assertNotEqual(s.state(), "T", f"stopped after fg in round {round_}")
            os.killpg(s.pid, signal.SIGTSTP)  # Ctrl+Z
            s.wait_for_state(running=False)
            s.bg_then_fg(gaps[round_ % len(gaps)])

    def test_a_continue_in_the_background_gives_it_up_and_one_back_in_the_foreground_retakes_it(self):
        s = in_key_wait(self, job=True)
        s.give_terminal_to(s.shells_group())
        painted = s.output.count(COLOURS.encode())
        os.kill(s.pid, signal.SIGCONT)
        # The continue taken, in the background: the read of the terminal stops it.
        s.wait_for_state(running=False)
        self.assertEqual(s.output.count(COLOURS.encode()), painted)
        s.give_terminal_to(s.pid)
        os.kill(s.pid, signal.SIGCONT)
        s.wait_for(lambda: s.output.count(COLOURS.encode()) > painted, "the colours painted again")
        s.wait_for_key_wait()
        s.send("x")
        s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the next cycle")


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
        s.wait_for_output(START + RESET + COLOURS + PLAIN_CYCLE)

    def test_continued_in_the_background_it_stops_for_input_and_shows_the_prompt_in_front(self):
        s = started(self, job=True)
        os.kill(s.pid, signal.SIGTSTP)
        s.wait_for_state(running=False)
        s.give_terminal_to(s.shells_group())
        os.kill(s.pid, signal.SIGCONT)  # bg: its read stops it, as it would any job
        s.wait_for(lambda: s.state() == "T", "the stop for terminal input")
        s.give_terminal_to(s.pid)
        os.kill(s.pid, signal.SIGCONT)  # fg
        s.wait_for_output(START + RESET + COLOURS + PLAIN_CYCLE)
        s.send("21март\r")
        s.wait_for(lambda: s.output.endswith("21март\r\nOven".encode()), "the answer")


@unittest.skipUnless(STRACE, "needs strace")
class HeldByStrace(unittest.TestCase):
    """strace holds the program up at the moment a stop and a continue, or the shell's move
    of the terminal, could cross."""

    @staticmethod
    def traced(*options, log=os.devnull):
        """A session's options that run the program under strace with `options`; out of
        the program's process group, strace is not stopped with it."""
        wrapper, extra = under_strace(*options, log=log, detached=True)
        return dict(wrapper=wrapper, **extra)

    def test_a_continue_while_the_terminal_is_put_back_for_a_stop_cancels_the_stop(self):
        # Every write from the one that puts the colours back is held up long enough for the
        # continue to come while the program has yet to stop. No stop happened: the word
        # prompt is not shown again.
        for waiting in [True, False]:
            with self.subTest(in_key_wait=waiting):
                held = f"inject=write:delay_exit=300000:when={3 if waiting else 2}+"
                s = (in_key_wait if waiting else started)(
                    self, job=True, **self.traced("-f", "--seccomp-bpf", "trace=write", held))
                os.kill(s.pid, signal.SIGTTIN)
                s.wait_for(lambda: s.output.endswith(RESET.encode()), "the terminal put back")
                os.kill(s.pid, signal.SIGCONT)
                s.wait_for(lambda: s.output.endswith((RESET + COLOURS).encode()),
                           "the colours again")
                s.wait_for_key_wait(waiting)
                # Held writes show as stops while traced: once asleep, it must stay so.
                s.wait_until_asleep_in("pselect6")
                s.stays(lambda: s.state() == "S", 0.5, "asleep after the last continue")
                self.assertTrue(s.output.endswith((RESET + COLOURS).encode()), s.output[-40:])
                s.send("k" if waiting else "21март\r")
                s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN if waiting else b"Oven"),
                           "the next cycle" if waiting else "the answer")

    @unittest.skipUnless({"read", "kill"} <= SYSTEM_CALLS.keys(),
                         "needs the numbers of this machine's system calls")
    def test_given_the_terminal_around_a_background_read_it_takes_it_over_and_never_stops(self):
        # The shell gives the terminal to the program just as its read from the background
        # has failed, or just before it stops itself for that.
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "log")
            clean = session(self, job=True, **self.traced("trace=read", log=log))
            clean.wait_for_output(START)
            clean.send("\x04")
            clean.wait_for_exit()
            first_read = ordinals(log, "read", lambda line: line.startswith("read(0,"))[0]
        cases = [("read", "delay_exit", first_read), ("kill", "delay_enter", 1)]
        for syscall, hold, ordinal in cases:
            with self.subTest(syscall, hold=hold):
                s = session(self, job=True, background=True, **self.traced(
                    f"trace={syscall}", f"inject={syscall}:{hold}=1000000:when={ordinal}"))
                s.wait_for(lambda: system_call(s.pid) == syscall, f"the program held in {syscall}")
                s.give_terminal_to(s.pid)
                s.wait_for(lambda: s.output.endswith(COLOURS.encode()), "the colours painted")
                s.send("21март\r")
                s.wait_for(lambda: s.output.endswith(b"Oven"), "the answer")
                s.wait_for_key_wait()
                s.send("x")
                s.wait_for(lambda: s.output.endswith(PROMPT_SHOWN), "the next cycle")
                self.assertNotEqual(s.state(), "T")
                # The stop it sent itself was dropped, not the stops to come.
                self.assertNotIn(signal.SIGTTIN, ignored_signals(s.pid))


if __name__ == "__main__":
    unittest.main()

"""Who owns the terminal, and when: the user's modes after `fg` under bash, a terminal that
is not the controlling one, stops that a continue overtakes, output cut by an ending
signal, input typed ahead of the key wait, every ending signal, and failures of the
terminal itself (injected with strace)."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from dialogue import CYCLE, RESET, STARSIGN, TIMEOUT, environment, wait_until
from processes import process_state
from pty_session import PtySession
from test_pty_dialogue import NEXT, START
from tmux_window import TITLE_ROW, Window

SHORT = 5  # seconds: what takes milliseconds when it works


def has_line_input(modes):
    return bool(modes & termios.ICANON and modes & termios.ECHO)


def session(test, **options):
    s = PtySession(**options)
    test.addCleanup(s.close)
    return s


class BashWindow(Window):
    """bash, whose line editor holds the terminal raw at its prompt: a program that takes
    the user's modes in the background takes those."""

    def __init__(self, folder):
        env = environment(TERM="xterm", PS1="$ ", HISTFILE="/dev/null")
        super().__init__(folder, "bash --norc --noprofile -i", env)
        self.folder = folder

    def stty_words(self):
        """`stty -a` of the window's terminal, asked from outside."""
        return subprocess.run(["stty", "-a", "-F", self.tty], capture_output=True, text=True,
                              check=True).stdout.split()

    def wait_for_modes(self, *words):
        self.wait_for(lambda: all(w in self.stty_words() for w in words), " ".join(words))


@unittest.skipUnless(shutil.which("tmux") and shutil.which("bash"), "needs tmux and bash")
class TheUsersModes(unittest.TestCase):
    def test_started_in_the_background_under_bash_then_fg_keeps_echo_after_the_key_wait(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        w = BashWindow(folder.name)
        self.addCleanup(w.close)
        pid_file = os.path.join(folder.name, "pid")
        w.type(f"{STARSIGN} & echo $! > {pid_file}")
        w.press("Enter")
        w.wait_for(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file), "the pid")
        with open(pid_file) as f:
            pid = int(f.read())
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop at its first read")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) != "T", "fg")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")
        w.wait_for_modes("-icanon", "-echo")
        titles = sum(row.endswith(TITLE_ROW) for row in w.rows())
        w.press("q")
        w.wait_for(lambda: sum(row.endswith(TITLE_ROW) for row in w.rows()) > titles,
                   "the next title")
        w.timeout = SHORT
        w.wait_for_modes("icanon", "echo")
        w.type("22июнь")
        w.wait_for(lambda: any(row.endswith("22июнь") for row in w.rows()), "the typed word echoed")
        w.press("Enter")
        w.wait_for(lambda: any("Вы Рак" in row for row in w.rows()), "its answer")


@unittest.skipUnless(shutil.which("tmux") and shutil.which("bash"), "needs tmux and bash")
class BackgroundJobsUnderBash(unittest.TestCase):
    """A background job leaves the terminal alone, whether its input or output is a pipe,
    and stops where it must."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.window = BashWindow(folder.name)
        self.addCleanup(self.window.close)
        self.pid_file = os.path.join(folder.name, "pid")

    def start(self, command):
        w = self.window
        w.type(f"{command} & echo $! > {self.pid_file}")
        w.press("Enter")
        w.wait_for(lambda: os.path.exists(self.pid_file) and os.path.getsize(self.pid_file),
                   "the pid")
        with open(self.pid_file) as f:
            return int(f.read())

    def test_kill_ends_a_job_stopped_at_its_first_read(self):
        pid = self.start(STARSIGN)
        self.window.wait_for(lambda: process_state(pid) == "T", "the job to stop")
        self.window.type("kill %1; kill -CONT %1")
        self.window.press("Enter")
        self.window.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")

    def test_kill_ends_a_job_stopped_by_ctrl_z_in_the_key_wait(self):
        # bash sends the stopped job SIGTERM, then SIGCONT: it goes on in the background,
        # with nothing to write that would notice the ending signal on the way.
        pid = self.start(STARSIGN)
        w = self.window
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop at its first read")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) != "T", "the job to go on in the foreground")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: any(row.startswith("Oven") for row in w.rows()), "the answer")
        w.wait_for(lambda: "-echo" in self.window.stty_words(), "the key wait")
        w.press("C-z")
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop in the key wait")
        w.type("kill %1")
        w.press("Enter")
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")

    def test_under_tostop_it_stops_before_its_first_byte_and_writes_once_in_the_foreground(self):
        w = self.window
        w.type("stty tostop")
        w.press("Enter")
        pid = self.start(STARSIGN)
        w.wait_for(lambda: process_state(pid) == "T", "the job to stop")
        time.sleep(0.1)
        self.assertFalse(any(TITLE_ROW.strip() in row for row in w.rows()), "nothing written")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: any(TITLE_ROW.strip() in row for row in w.rows()), "the title")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer")

    def test_under_tostop_bg_after_its_stop_stops_it_again_before_its_first_byte(self):
        w = self.window
        w.type("stty tostop; set -b")  # bash tells of each stop as it happens
        w.press("Enter")
        pid = self.start(STARSIGN)
        stops = lambda: sum("Stopped" in row for row in w.rows())  # noqa: E731
        w.wait_for(lambda: stops() == 1, "the job to stop")
        w.type("bg")
        w.press("Enter")
        w.wait_for(lambda: stops() == 2, "the job to stop again")
        self.assertEqual(process_state(pid), "T")
        self.assertFalse(any(TITLE_ROW.strip() in row for row in w.rows()), "nothing written")
        w.type("fg")
        w.press("Enter")
        w.wait_for(lambda: any(TITLE_ROW.strip() in row for row in w.rows()), "the title")

    def test_with_sigttin_ignored_a_read_in_the_background_fails_at_once(self):
        w = self.window
        w.type("trap '' TTIN")
        w.press("Enter")
        pid = self.start(STARSIGN)
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")
        w.wait_for(lambda: any("starsign: cannot read input: Input/output error" in row
                               for row in w.rows()), "the message")

    def test_piped_input_answered_onto_the_terminal_neither_clears_nor_paints(self):
        w = self.window
        pid = self.start(f"printf '21март\\n' | {STARSIGN}")
        w.wait_for(lambda: process_state(pid) in ("Z", "gone"), "the job to end")
        w.wait_for(lambda: any(row.startswith("Oven") for row in w.rows()), "the answer")
        w.wait_for(lambda: "-echo" in self.window.stty_words(), "the key wait")
        self.assertIn(STARSIGN, w.rows()[0], "the window was not cleared")
        self.assertFalse(any("106m" in row for row in w.rows(colours=True)))

    def test_piped_output_still_stops_at_the_first_read_from_the_terminal(self):
        w = self.window
        pid = self.start(f"{STARSIGN} | cat")
        w.wait_for(lambda: self.starsign_stopped(pid), "the stop")
        w.type("fg")
        w.press("Enter")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: "Oven" in w.rows(), "the answer in the foreground")

    @staticmethod
    def starsign_stopped(cat):
        """`$!` is the pipeline's last command, cat; the program is in its process group."""
        group = os.getpgid(cat)
        for entry in os.listdir("/proc"):
            if entry.isdigit() and entry != str(cat):
                try:
                    if os.getpgid(int(entry)) == group and process_state(int(entry)) == "T":
                        return True
                except OSError:
                    pass
        return False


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


def strace_ordinals(log, call, pick):
    """Which calls of `call` in the strace log (1 = the first) `pick(line)` is true of."""
    ordinals = []
    found = 0
    with open(log) as f:
        for line in f:
            if line.split("(", 1)[0].split()[-1] == call:
                found += 1
                if pick(line):
                    ordinals.append(found)
    return ordinals


@unittest.skipUnless(shutil.which("strace"), "needs strace")
class TerminalFailures(unittest.TestCase):
    """A failure of the terminal where the program gives it back is reported, never
    ignored; EINTR and EAGAIN are waited out."""

    def traced(self, script, syscall, inject=None, detached=False, injected=None, **options):
        """Runs `script(session)` under strace; with `inject` ((error, n)), the n-th
        `syscall` fails with that error (or returns what "retval=..." says). `detached`
        keeps strace out of the program's process group, so that a stop of the group is
        the program's own; the session's pid is then the program's. `injected` names the
        call to fail when `syscall` lists several."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        log = os.path.join(folder.name, "log")
        wrapper = ["strace", "-qq", *(["-DD"] if detached else []), "-o", log, "-e",
                   f"trace={syscall}"]
        if inject:
            fault = inject[0] if "=" in inject[0] else f"error={inject[0]}"
            wrapper += ["-e", f"inject={injected or syscall}:{fault}:when={inject[1]}"]
        # LeakSanitizer cannot run under a tracer, and would fail every traced run.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        s = session(self, wrapper=wrapper, ASAN_OPTIONS=asan, **options)
        status = script(s)
        return s, status, log

    WRITE_CALL = {"x86_64": 1, "aarch64": 64}.get(os.uname().machine)

    @unittest.skipUnless(WRITE_CALL, "needs the number of write(2) on this machine")
    def test_only_an_interruption_lets_the_rest_of_a_text_cut_by_sigterm_be_tried_again(self):
        """The terminal is left full until the program's first write has to wait; strace
        is attached there, SIGTERM cuts the write, and the terminal is drained: the program
        then writes the rest of the cut text a byte per write, each once there is room. The
        first write, or wait for room, after the cut fails."""
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * 2000)
            cases = [("write", "EINTR", True), ("write", "EIO", False),
                     ("pselect6", "EINTR", True), ("pselect6", "ENOMEM", False)]
            for syscall, error, tried_again in cases:
                with self.subTest(syscall, error=error):
                    for trial in range(5):  # a cut at the end of a text has nothing to finish
                        after = self.calls_after_a_failure_in_the_cut(typed, syscall, error)
                        if after is not None:
                            break
                    else:
                        self.fail("SIGTERM never cut a text")
                    if tried_again:
                        self.assertTrue(after, "given up after an interruption")
                    else:
                        self.assertEqual(after, [], "tried again after a failure")

    def calls_after_a_failure_in_the_cut(self, typed, syscall, error):
        """The writes and waits after the failed one, or None when no text was cut."""
        typed.seek(0)
        s = session(self, stdin=typed.fileno())

        def in_call(number):
            with open(f"/proc/{s.pid}/syscall") as f:
                return f.read().split()[0] == str(number)

        def traced():
            with open(f"/proc/{s.pid}/status") as f:
                return any(line.split() != ["TracerPid:", "0"] for line in f
                           if line.startswith("TracerPid:"))

        # Waits without reading the terminal, which must stay full.
        wait_until(lambda: in_call(self.WRITE_CALL), lambda: time.sleep(0.001),
                   lambda: "the first write never waited for room")
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        log = os.path.join(folder.name, "log")
        first = 2 if syscall == "write" else 1  # the attach makes the waiting write again
        tracer = subprocess.Popen(["strace", "-qq", "-p", str(s.pid), "-o", log, "-e",
                                   "trace=write,pselect6", "-e",
                                   f"inject={syscall}:error={error}:when={first}"])
        self.addCleanup(tracer.wait, TIMEOUT)
        wait_until(traced, lambda: time.sleep(0.001), lambda: "strace never attached")
        os.kill(s.pid, signal.SIGTERM)
        status = s.wait_for_exit()
        tracer.wait(TIMEOUT)
        self.assertEqual(os.WTERMSIG(status), signal.SIGTERM)
        with open(log) as f:
            lines = f.read().splitlines()
        injected = next(n for n, line in enumerate(lines) if "(INJECTED)" in line)
        # The wait for room is the same before the colour reset; a write must be the text's.
        if syscall == "write" and not re.match(r'write\(1, ".*", 1\)', lines[injected]):
            return None
        return [line for line in lines[injected + 1:] if line.startswith(("write(", "pselect6("))]

    @staticmethod
    def two_dates_with_key_waits(s):
        prompt = CYCLE.replace("\n", "\r\n").encode()
        failed = lambda: b"starsign:" in s.output  # noqa: E731
        s.wait_for(lambda: s.output.endswith(prompt), "the prompt")
        for date in ("21март", "20апрель"):
            s.send(date + "\r")
            s.wait_for(lambda: s.output.endswith(b"Oven") or failed(), "the answer")
            s.wait_for(lambda: s.is_waiting_for_key() or failed(), "the key wait")
            s.send("x")
            s.wait_for(lambda: s.output.endswith(prompt) or failed(), "the next prompt")
            if failed():
                break
        s.send("\x04")
        return s.wait_for_exit()

    def test_a_failed_switch_back_to_line_input_is_reported(self):
        _, clean, log = self.traced(self.two_dates_with_key_waits, "ioctl")
        self.assertEqual(os.waitstatus_to_exitcode(clean), 0)
        entering, leaving = strace_ordinals(log, "ioctl", lambda line: "TCSETS" in line)[:2]
        # From the switch back on, every switch fails: line input never comes back, yet the
        # colours are reset before the failure is told.
        cases = [("EIO", leaving, True), ("EINTR", leaving, False), ("EIO", entering, True),
                 ("EIO", f"{leaving}+", True)]
        for error, ordinal, fails in cases:
            with self.subTest(error, entering=ordinal == entering,
                              every_later_one=ordinal != leaving):
                s, status, _ = self.traced(self.two_dates_with_key_waits, "ioctl", (error, ordinal))
                if ordinal != f"{leaving}+":
                    self.assertTrue(has_line_input(s.local_modes()))
                if fails:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 1)
                    self.assertIn(
                        (RESET + "starsign: cannot set the terminal's input mode").encode(),
                        s.output)
                    self.assertEqual(s.output.count(b"Oven"), 1, "no token read in the key wait's mode")
                else:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 0)
                    self.assertEqual(s.output.count(b"Oven"), 2)

    def test_ctrl_z_still_stops_it_without_a_watch_for_pending_stops_or_a_way_to_ask_it(self):
        def stop_and_continue(s):
            s.wait_for(lambda: s.output.endswith(CYCLE.replace("\n", "\r\n").encode()), "the prompt")
            s.send("21март\r")
            s.wait_for_key_wait()
            s.send("\x1a")
            children = subprocess.run(["pgrep", "-P", str(s.pid)], capture_output=True,
                                      text=True).stdout.split()
            program = int(children[0]) if children else s.pid
            stopped = ("T", "t")  # traced, a stop shows as "t", as does each traced call
            # Without the watch the kernel stops it with the terminal as it is.
            s.wait_for(lambda: process_state(program) in stopped and
                       (not watched or s.output.endswith(RESET.encode()) and
                        has_line_input(s.local_modes())), "the stop")
            os.killpg(os.getpgid(program), signal.SIGCONT)  # strace stopped with it
            s.wait_for(lambda: process_state(program) not in stopped, "the continue")
            # The key only once the wait has the terminal again: until then keys are typed
            # ahead with line input on, and the Ctrl+D after it would be too.
            s.wait_for_key_wait()
            s.send("x")
            s.wait_for_key_wait(False)
            s.send("\x04")
            return s.wait_for_exit()

        # No watch at all; or one that wakes the wait while asking which signals are
        # pending fails every time, so that a stop must be taken on the watch's word.
        cases = [("signalfd4", ("EMFILE", 1), False), ("rt_sigpending", ("EFAULT", "1+"), True)]
        for syscall, inject, watched in cases:
            with self.subTest(syscall):
                s, status, _ = self.traced(stop_and_continue, syscall, inject, watched, job=True)
                self.assertEqual(os.waitstatus_to_exitcode(status), 0)

    def test_a_read_that_fails_in_the_foreground_is_reported_and_an_interrupted_one_made_again(self):
        def read_once(s):
            s.wait_for(lambda: s.output.endswith(CYCLE.replace("\n", "\r\n").encode()) or
                       b"starsign:" in s.output, "the prompt")
            s.send("\x04")
            return s.wait_for_exit()

        _, clean, log = self.traced(read_once, "read")
        self.assertEqual(os.waitstatus_to_exitcode(clean), 0)
        first = strace_ordinals(log, "read", lambda line: line.startswith("read(0,"))[0]
        for error, fails in [("EIO", True), ("EINTR", False), ("EAGAIN", False)]:
            with self.subTest(error):
                s, status, _ = self.traced(read_once, "read", (error, first))
                if fails:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 1)
                    self.assertTrue(s.output.endswith(
                        RESET.encode() + b"starsign: cannot read input: Input/output error\r\n"),
                        s.output[-60:])
                else:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 0)
                    self.assertNotIn(b"starsign:", s.output)
                    self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])

    def test_a_colour_reset_that_cannot_be_written_at_the_end_is_a_failure(self):
        def end_at_once(s):
            s.wait_for(lambda: s.output.endswith(CYCLE.replace("\n", "\r\n").encode()), "the prompt")
            s.send("\x04")
            return s.wait_for_exit()

        _, clean, log = self.traced(end_at_once, "write")
        self.assertEqual(os.waitstatus_to_exitcode(clean), 0)
        last = strace_ordinals(log, "write", lambda line: r'"\33[0m\33[J"' in line)[-1]
        cases = [("EIO", 1), ("ENOSPC", 1), ("EBADF", 1), ("retval=0", 1), ("EAGAIN", 0)]
        for error, status_wanted in cases:
            with self.subTest(error):
                s, status, _ = self.traced(end_at_once, "write", (error, last))
                self.assertEqual(os.waitstatus_to_exitcode(status), status_wanted)
                if status_wanted:
                    self.assertIn(b"starsign: cannot write output: ", s.output)
                else:
                    self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])


if __name__ == "__main__":
    unittest.main()

"""The program on a pseudo-terminal of its own, driven byte by byte, with a leader that acts
as its shell when it runs as a job."""

import contextlib
import ctypes
import errno
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

from dialogue import (PLAIN_CYCLE, START, STARSIGN, TIMEOUT, environment, key_wait_modes,
                      line_input_modes)
from processes import QUICK, SYSTEM_CALLS, Idleness, asleep_in, process_state, run_delay

TIOCPKT_STOP = 4  # in packet mode: the terminal's output has been stopped (Ctrl+S)
PR_SET_CHILD_SUBREAPER = 36


def pause(microseconds):
    """Busy-waits: sleep() is far too coarse for gaps this short."""
    end = time.perf_counter() + microseconds / 1e6
    while time.perf_counter() < end:
        pass


class PtySession:
    """The program with the pseudo-terminal as its controlling terminal and its output.

    By default the program leads the terminal's session, as in a terminal window started
    with it: its process group is orphaned, so the kernel drops its stops. With `job`, it
    runs as a job would under a shell, in a process group of its own in the foreground, with
    its parent (the leader, which acts as the shell) in the same session, so that it can be
    stopped. A `job` in the `background` starts with the terminal left to the shell; one
    also `orphaned` has its parent leave before it starts, so that no stop can reach its
    process group. `stdin` (a file descriptor) replaces the terminal as its input. With
    `controlling` false the program runs in a new session without a controlling terminal,
    the pseudo-terminal being only its input and output. `wrapper` is a command line the
    program runs under, such as strace's. `stdout` (a file descriptor) replaces the
    terminal as its standard output; with `input_read_only` its input is the terminal opened
    anew for reading only. `tostop` sets `stty tostop` first, `echo` false `stty -echo`, and
    `output_processing` false `stty -opost`: a write then stops at whatever byte the
    terminal's room ends, not only where a line does.
    With `watch_flow` the terminal's side is read in packet mode, which tells when Ctrl+S
    has stopped the program's output.
    """

    def __init__(self, locale="C.UTF-8", term="xterm", job=False, stdin=None, args=(),
                 controlling=True, wrapper=(), background=False, orphaned=False, stdout=None,
                 input_read_only=False, tostop=False, echo=True, output_processing=True,
                 watch_flow=False, **env):
        self.fd, terminal = pty.openpty()
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        if tostop or not echo or not output_processing:  # as stty would set them
            modes = termios.tcgetattr(terminal)
            if tostop:
                modes[3] |= termios.TOSTOP
            if not echo:
                modes[3] &= ~termios.ECHO
            if not output_processing:
                modes[1] &= ~termios.OPOST
            termios.tcsetattr(terminal, termios.TCSANOW, modes)
        if input_read_only:
            stdin = os.open(os.ttyname(terminal), os.O_RDONLY | os.O_NOCTTY)
        self.packets = watch_flow
        if watch_flow:
            fcntl.ioctl(self.fd, termios.TIOCPKT, struct.pack("i", 1))
        self.output_stopped = False
        program_env = environment(locale, TERM=term, **env)
        report_read, report_write = os.pipe()  # the program's pid, then its wait status
        orders, self._orders = os.pipe()  # what a job's leader is to do as its shell
        self._done, done = os.pipe()
        leader = os.fork()
        if leader == 0:
            try:
                os.close(self.fd)
                os.close(report_read)
                os.close(self._orders)
                os.close(self._done)
                if orphaned:
                    self._adopt_the_orphan(report_write)
                os.setsid()
                if controlling:
                    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
                self._start(terminal, (stdin, stdout), program_env, job, report_write,
                            [*wrapper, STARSIGN, *args], (orders, done), background, orphaned)
            finally:
                os._exit(127)
        os.close(terminal)
        if input_read_only:
            os.close(stdin)
        os.close(report_write)
        os.close(orders)
        os.close(done)
        self.leader = leader
        self.job = job
        self.report = os.fdopen(report_read, "rb", buffering=0)
        self.pid = int(self.report.readline())
        self.output = b""
        self.arrivals = []  # when each piece of output was read (time.monotonic())
        self.closed = False  # every process has closed the terminal: all output is read
        self.status = None
        self.ended_at = None  # when the test saw the program's end
        self.final_run_delay = None

    @staticmethod
    def _adopt_the_orphan(report):
        """Splits the leader in two: this process, outside the session, adopts the program
        once its parent has left, and reports its wait status; the other goes on to lead
        the session."""
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        session = os.fork()
        if session == 0:
            return
        while (ended := os.wait())[0] == session:
            pass
        os.kill(session, signal.SIGKILL)
        os.waitpid(session, 0)
        os.write(report, f"{ended[1]}\n".encode())
        os._exit(0)

    @staticmethod
    def _start(terminal, streams, env, job, report, command, orders, background, orphaned):
        # Nothing of the test's own may stay open here: a pipe's write end would keep the
        # program's input from ever ending.
        for fd in map(int, os.listdir("/proc/self/fd")):
            if fd > 2 and fd not in (terminal, *streams, report, *orders):
                try:
                    os.close(fd)
                except OSError:
                    pass
        if not job:
            os.write(report, f"{os.getpid()}\n".encode())
            PtySession._exec(terminal, streams, env, command)
        go, went = os.pipe()
        parent = os.fork() if orphaned else 0
        if parent == 0:
            program = os.fork()
            if program == 0:
                for fd in (*orders, went):
                    os.close(fd)
                os.setpgid(0, 0)
                if orphaned:
                    os.read(go, 1)
                elif not background:
                    # Taking the terminal from a background group needs SIGTTOU held off.
                    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTOU})
                    os.tcsetpgrp(terminal, os.getpgrp())
                    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTTOU})
                os.close(go)
                PtySession._exec(terminal, streams, env, command)
            try:  # as a shell does, so that its group is there when the test asks for it
                os.setpgid(program, program)
            except PermissionError:  # it has already set it, and started the program
                pass
            os.write(report, f"{program}\n".encode())
            if orphaned:
                os._exit(0)
        else:
            os.waitpid(parent, 0)
            os.write(went, b"x")
            signal.pause()  # keeps the session and its terminal until killed
        PtySession._act_as_the_shell(terminal, program, report, orders)

    @staticmethod
    def _exec(terminal, streams, env, command):
        stdin, stdout = streams
        os.dup2(stdin if stdin is not None else terminal, 0)
        os.dup2(stdout if stdout is not None else terminal, 1)
        os.dup2(terminal, 2)
        os.execvpe(command[0], command, env)

    @staticmethod
    def _act_as_the_shell(terminal, program, report, orders):
        """Carries out the test's orders until the program ends, then reports its status."""
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTOU})
        signal.signal(signal.SIGHUP, signal.SIG_IGN)  # to report the status after a hang-up
        while not (ended := os.waitpid(program, os.WNOHANG))[0]:
            if select.select([orders[0]], [], [], 0.01)[0]:
                order, *number = os.read(orders[0], 64).decode().split()
                if order == "to":
                    os.tcsetpgrp(terminal, int(number[0]))
                elif order == "bg-fg":
                    os.tcsetpgrp(terminal, os.getpgrp())
                    os.killpg(program, signal.SIGCONT)
                    pause(int(number[0]))
                    os.tcsetpgrp(terminal, program)
                    os.killpg(program, signal.SIGCONT)
                os.write(orders[1], b"x")
        os.write(report, f"{ended[1]}\n".encode())
        os._exit(0)

    def _order(self, order):
        os.write(self._orders, order.encode())
        os.read(self._done, 1)

    def give_terminal_to(self, group):
        """As a shell would, with `job`: makes `group` the terminal's foreground group."""
        self._order(f"to {group}")

    def bg_then_fg(self, gap):
        """As a shell would, with `job`: `bg`, then `gap` microseconds later `fg`."""
        self._order(f"bg-fg {gap}")

    def shells_group(self):
        return self.leader

    def hang_up(self):
        """Closes the terminal's master side, as a terminal window that goes away: the
        program's side is hung up. With `job` the leader outlives it, to report the status."""
        os.close(self.fd)
        self.fd = None

    def send(self, data):
        os.write(self.fd, data.encode() if isinstance(data, str) else data)

    def read_some(self, timeout, size=65536):
        """Reads what the program has written within `timeout` seconds; true when it had."""
        if self.fd is None:  # hung up: nothing more to read
            time.sleep(timeout)
            return False
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, size)
        except OSError as error:  # EIO: the program has closed its side
            if error.errno != errno.EIO:
                raise
            self.closed = True
            chunk = b""
        if self.packets and chunk:
            if chunk[0]:  # a control packet: the terminal's flow
                self.output_stopped = bool(chunk[0] & TIOCPKT_STOP)
                return False
            chunk = chunk[1:]
        if chunk:
            self.arrivals.append(time.monotonic())
        self.output += chunk
        return bool(chunk)

    def wait_for(self, condition, what, quick=QUICK):
        """Reads output until condition() holds. Fails once the program has got nowhere
        for `quick` seconds (it rested, or ran on, see Idleness), or after TIMEOUT seconds."""
        idleness = Idleness(self.pid, quick)
        deadline = time.monotonic() + TIMEOUT
        while not condition():
            stuck = None if self.read_some(0.05) else idleness.stuck()
            if stuck or time.monotonic() > deadline:
                raise AssertionError(f"waiting for {what}, {stuck or 'timed out'}; "
                                     f"output so far: {self.output!r}")

    def wait_for_output(self, expected):
        """Waits until the whole output is `expected` (text or bytes), and fails if it strays."""
        expected = expected.encode() if isinstance(expected, str) else expected
        self.wait_for(lambda: len(self.output) >= len(expected) or not expected.startswith(self.output),
                      f"output {expected!r}")
        if self.output != expected:
            raise AssertionError(f"output {self.output!r}\n  is not {expected!r}")

    def local_modes(self):
        return termios.tcgetattr(self.fd)[3]

    def is_waiting_for_key(self):
        return key_wait_modes(self.local_modes())

    def has_line_input(self):
        return line_input_modes(self.local_modes())

    def wait_for_key_wait(self, waiting=True):
        """Waits for the key wait's modes, or (`waiting` false) for the user's line input."""
        if waiting:
            self.wait_for(self.is_waiting_for_key, "the key wait")
        else:
            self.wait_for(self.has_line_input, "line input")

    def wait_until_asleep_in(self, call):
        """Waits until the program sleeps in the system call `call`; where the calls'
        numbers are not known (SYSTEM_CALLS), until it sleeps."""
        if SYSTEM_CALLS:
            self.wait_for(lambda: asleep_in(self.pid, call), f"the program asleep in {call}")
        else:
            self.wait_for(lambda: self.state() == "S", "the program asleep")

    def state(self):
        """The program's state letter from /proc: R, S, T (stopped) and so on."""
        return process_state(self.pid)

    def wait_for_state(self, running):
        self.wait_for(lambda: (self.state() != "T") == running,
                      "the program to run" if running else "the program to stop")

    def stays(self, condition, seconds, what):
        """Reads output for `seconds`, failing as soon as condition() does not hold."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if not condition():
                raise AssertionError(f"{what} no longer holds; output so far: {self.output!r}")
            self.read_some(0.01)

    def check_quiet_key_wait_goes_on(self):
        """For a moment nothing is written, and the program stays in the key wait, not
        stopped; then a key ends the key wait as ever."""
        shown = len(self.output)
        self.stays(lambda: len(self.output) == shown and self.state() != "T" and
                   self.is_waiting_for_key(), 0.2, "the quiet key wait")
        self.send("k")
        self.wait_for(lambda: self.output.endswith(PLAIN_CYCLE.encode()), "the next cycle")

    def run_delay(self):
        """How long the program has waited, runnable, for a processor, in seconds: up to its
        end once it has ended (without `job`)."""
        return self.final_run_delay if self.status is not None else run_delay(self.pid)

    def wait_for_exit(self, quick=QUICK):
        def ended():
            if self.status is not None:
                pass
            elif self.job:  # the leader reports the status of its child
                if select.select([self.report], [], [], 0)[0]:
                    self.status = int(self.report.readline())
            elif os.waitid(os.P_PID, self.leader, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                # The leader became the program: what it waited for a processor is read
                # before it is reaped.
                self.final_run_delay = run_delay(self.leader)
                self.status = os.waitpid(self.leader, 0)[1]
            if self.status is not None and self.ended_at is None:
                self.ended_at = time.monotonic()
            return self.status is not None

        self.wait_for(ended, "the program to end", quick)
        self.read_to_the_end()
        return self.status

    def read_to_the_end(self):
        """Once the program has ended, reads all it wrote: until the terminal is closed on
        its side too, as the kernel may still be handing over the last bytes."""
        deadline = time.monotonic() + TIMEOUT
        while self.fd is not None and not self.closed and time.monotonic() < deadline:
            self.read_some(0.05)

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.waitpid(self.leader, 0)
        except ChildProcessError:
            pass
        self.report.close()
        if self.fd is not None:
            os.close(self.fd)
        os.close(self._orders)
        os.close(self._done)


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


def session(test, **options):
    """A PtySession, closed when `test` ends."""
    s = PtySession(**options)
    test.addCleanup(s.close)
    return s


def started(test, **options):
    """The program on a pseudo-terminal of its own, its first title and prompt shown."""
    s = session(test, **options)
    s.wait_for_output(START)
    return s


def in_key_wait(test, **options):
    """The program waiting for a key after its first answer, all its output read so far,
    so that a later wait for the end of it waits for new output."""
    s = started(test, **options)
    s.send("21март\r")
    s.wait_for_key_wait()
    s.wait_for(lambda: s.output.endswith(b"Oven"), "the answer")
    return s

"""The program on a pseudo-terminal of its own, driven byte by byte."""

import errno
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

from dialogue import STARSIGN, environment, process_state, wait_until


class PtySession:
    """The program with the pseudo-terminal as its controlling terminal and its output.

    By default the program leads the terminal's session, as in a terminal window started
    with it: its process group is orphaned, so the kernel drops its stops. With `job`, it
    runs as a job would under a shell, in a process group of its own in the foreground, with
    its parent in the same session, so that it can be stopped. `stdin` (a file descriptor)
    replaces the terminal as its input. With `controlling` false the program runs in a new
    session without a controlling terminal, the pseudo-terminal being only its input and
    output. `wrapper` is a command line the program runs under, such as strace's. A `job`
    in the `background` starts with the terminal left to its parent, the shell. `stdout`
    (a file descriptor) replaces the terminal as its standard output; with `input_read_only`
    its input is the terminal opened anew for reading only. With `echo` false the user's
    modes do not echo (`stty -echo`).
    """

    def __init__(self, locale="C.UTF-8", term="xterm", job=False, stdin=None, args=(),
                 controlling=True, wrapper=(), background=False, stdout=None,
                 input_read_only=False, echo=True, **env):
        self.fd, terminal = pty.openpty()
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        if not echo:
            modes = termios.tcgetattr(terminal)
            modes[3] &= ~termios.ECHO
            termios.tcsetattr(terminal, termios.TCSANOW, modes)
        if input_read_only:
            stdin = os.open(os.ttyname(terminal), os.O_RDONLY | os.O_NOCTTY)
        program_env = environment(locale, TERM=term, **env)
        report_read, report_write = os.pipe()  # the program's pid, then its wait status
        orders, self._orders = os.pipe()  # a job's leader gives the terminal to whom it is told
        self._done, done = os.pipe()
        leader = os.fork()
        if leader == 0:
            try:
                os.close(self.fd)
                os.close(report_read)
                os.setsid()
                if controlling:
                    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
                os.close(self._orders)
                os.close(self._done)
                self._start(terminal, (stdin, stdout), program_env, job, report_write,
                            [*wrapper, STARSIGN, *args], (orders, done), background)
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
        self.status = None

    @staticmethod
    def _start(terminal, streams, env, job, report, command, orders, background):
        stdin, stdout = streams
        # Nothing of the test's own may stay open here: a pipe's write end would keep the
        # program's input from ever ending.
        for fd in map(int, os.listdir("/proc/self/fd")):
            if fd > 2 and fd not in (terminal, stdin, stdout, report, *orders):
                try:
                    os.close(fd)
                except OSError:
                    pass
        program = os.fork() if job else 0
        if program:
            os.write(report, f"{program}\n".encode())
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTOU})
            signal.signal(signal.SIGHUP, signal.SIG_IGN)  # to report the status after a hang-up
            while not (ended := os.waitpid(program, os.WNOHANG))[0]:
                if select.select([orders[0]], [], [], 0.01)[0]:
                    os.tcsetpgrp(terminal, int(os.read(orders[0], 64)))
                    os.write(orders[1], b"x")
            os.write(report, f"{ended[1]}\n".encode())
            os._exit(0)
        for fd in orders:
            os.close(fd)
        if job and background:
            os.setpgid(0, 0)
        elif job:
            os.setpgid(0, 0)
            # Taking the terminal from a background group needs SIGTTOU held off.
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTOU})
            os.tcsetpgrp(terminal, os.getpgrp())
            signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTTOU})
        else:
            os.write(report, f"{os.getpid()}\n".encode())
        os.dup2(stdin if stdin is not None else terminal, 0)
        os.dup2(stdout if stdout is not None else terminal, 1)
        os.dup2(terminal, 2)
        os.execvpe(command[0], command, env)

    def give_terminal_to(self, group):
        """As a shell would, with `job`: makes `group` the terminal's foreground group."""
        os.write(self._orders, str(group).encode())
        os.read(self._done, 1)

    def shells_group(self):
        return self.leader

    def hang_up(self):
        """Closes the terminal's master side, as a terminal window that goes away: the
        program's side is hung up. With `job` the leader outlives it, to report the status."""
        os.close(self.fd)
        self.fd = None

    def send(self, data):
        os.write(self.fd, data.encode() if isinstance(data, str) else data)

    def _read_some(self, timeout):
        if self.fd is None:  # hung up: nothing more to read
            time.sleep(timeout)
            return False
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError as error:  # EIO: the program has closed its side
            if error.errno != errno.EIO:
                raise
            chunk = b""
        self.output += chunk
        return bool(chunk)

    def wait_for(self, condition, what):
        """Reads output until condition() holds; fails after TIMEOUT seconds."""
        wait_until(condition, lambda: self._read_some(0.05),
                   lambda: f"timed out waiting for {what}; output so far: {self.output!r}")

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
        modes = self.local_modes()
        return not modes & termios.ICANON and not modes & termios.ECHO

    def wait_for_key_wait(self, waiting=True):
        self.wait_for(lambda: self.is_waiting_for_key() == waiting,
                      "the key wait" if waiting else "line input")

    def state(self):
        """The program's state letter from /proc: R, S, T (stopped) and so on."""
        return process_state(self.pid)

    def wait_for_state(self, running):
        self.wait_for(lambda: (self.state() != "T") == running,
                      "the program to run" if running else "the program to stop")

    def wait_for_exit(self):
        def ended():
            if self.status is not None:
                pass
            elif self.job:  # the leader reports the status of its child
                if select.select([self.report], [], [], 0)[0]:
                    self.status = int(self.report.readline())
            else:  # the leader became the program
                pid, status = os.waitpid(self.leader, os.WNOHANG)
                if pid:
                    self.status = status
            return self.status is not None

        self.wait_for(ended, "the program to end")
        while self._read_some(0):
            pass
        return self.status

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

"""The program on a pseudo-terminal of its own, driven byte by byte."""

import errno
import fcntl
import os
import pty
import select
import struct
import termios

from dialogue import STARSIGN, environment, wait_until


class PtySession:
    def __init__(self, locale="C.UTF-8", term="xterm"):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(STARSIGN, [STARSIGN], environment(locale, TERM=term))
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.output = b""
        self.status = None

    def send(self, data):
        os.write(self.fd, data.encode() if isinstance(data, str) else data)

    def _read_some(self, timeout):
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

    def wait_for_exit(self):
        def ended():
            if self.status is None:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    self.status = status
            return self.status is not None

        self.wait_for(ended, "the program to end")
        while self._read_some(0):
            pass
        return self.status

    def close(self):
        if self.status is None:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)

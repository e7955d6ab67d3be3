"""A terminal window to watch the program in: tmux, 100 columns by 24 rows, with a shell in
it or the program alone."""

import os
import subprocess
import termios
import time

from dialogue import PROMPT, TIMEOUT, TITLE, environment, key_wait_modes, line_input_modes
from processes import Idleness

TITLE_ROW = TITLE.rstrip("\n")
PROMPT_ROW = PROMPT.rstrip()  # the window shows no trailing space
RED_ON_AQUA = "\x1b[31m\x1b[106m"  # how tmux writes the colours back


class Window:
    """A tmux window running `command` (a shell command line) in `folder`, or in `cwd` when
    given (tmux keeps its socket in `folder`), with `env`."""

    def __init__(self, folder, command, env, timeout=TIMEOUT, cwd=None):
        self.socket = os.path.join(folder, "tmux.sock")
        self.timeout = timeout
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "24", "-c",
                  cwd or folder, command, env=env)
        self.tty = self.tmux("display-message", "-p", "#{pane_tty}").strip()

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True, env=env,
                              capture_output=True, text=True, timeout=TIMEOUT).stdout

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def press(self, *keys):
        self.tmux("send-keys", *keys)

    def rows(self, colours=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if colours else [])).split("\n")

    def wait_for(self, condition, what, program=None):
        """Waits until condition() holds; fails after the window's timeout, or once process
        `program`, when given, has got nowhere for a few seconds (see Idleness): for a
        condition that the program alone makes true."""
        idleness = Idleness(program) if program else None
        deadline = time.monotonic() + self.timeout
        while not condition():
            stuck = idleness.stuck() if idleness else None
            if stuck or time.monotonic() > deadline:
                raise AssertionError(f"waiting for {what}, {stuck or 'timed out'}; screen:\n"
                                     + "\n".join(self.rows()))
            time.sleep(0.05)

    def wait_for_row(self, row, text):
        self.wait_for(lambda: self.rows()[row] == text, f"row {row} to be {text!r}")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


SHELLS = {"dash": "dash -i", "bash": "bash --norc --noprofile -i"}


class ShellWindow(Window):
    """A window running a job-control shell: dash by default, because it leaves the
    terminal's modes alone, so whatever a stopped program left behind is what the shell
    sees; or bash, whose line editor holds the terminal raw at its prompt, so that a program
    that takes the user's modes in the background takes those."""

    def __init__(self, folder, shell="dash"):
        env = environment(TERM="xterm", PS1="$ ", HISTFILE="/dev/null")
        super().__init__(folder, SHELLS[shell], env)
        self.folder = folder

    def local_modes(self):
        """The terminal's local modes, asked from outside."""
        fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            return termios.tcgetattr(fd)[3]
        finally:
            os.close(fd)

    def is_waiting_for_key(self):
        return key_wait_modes(self.local_modes())

    def has_line_input(self):
        return line_input_modes(self.local_modes())

    def run(self, command):
        self.type(command)
        self.press("Enter")

    def start_job(self, command):
        """Starts `command` in the background; returns the pid bash or dash gives as $!."""
        path = os.path.join(self.folder, "pid")
        self.run(f"{command} & echo $! > {path}")
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path), "the pid")
        with open(path) as f:
            return int(f.read())

    def job(self):
        """The pid of the shell's one job."""
        path = os.path.join(self.folder, "job")
        self.run(f"jobs -p > {path}")
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path), "the job's pid")
        with open(path) as f:
            return int(f.read())

    def titles(self):
        return sum(row.endswith(TITLE_ROW) for row in self.rows())

    def bring_back_and_press_a_key(self):
        """`fg`, then one key in the key wait that goes on: the next title follows."""
        self.run("fg")
        self.wait_for(self.is_waiting_for_key, "the key wait after fg")
        titles = self.titles()
        self.press("q")
        self.wait_for(lambda: self.titles() > titles, "the next title")

    def coloured_rows(self):
        return [row for row in self.rows(colours=True) if "106m" in row or "31m" in row]

"""A terminal window to watch the program in: tmux, 100 columns by 24 rows."""

import os
import subprocess
import time

from dialogue import PROMPT, TIMEOUT, TITLE, wait_until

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

    def wait_for(self, condition, what):
        wait_until(condition, lambda: time.sleep(0.05),
                   lambda: f"timed out waiting for {what}; screen:\n" + "\n".join(self.rows()),
                   self.timeout)

    def wait_for_row(self, row, text):
        self.wait_for(lambda: self.rows()[row] == text, f"row {row} to be {text!r}")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)

"""The program under strace: its system calls logged, failed or held up, and the log read."""

import os
import shutil

STRACE = os.environ.get("STRACE") or shutil.which("strace")


def under_strace(*options, log=os.devnull, detached=False, attach=None):
    """The command line to put before the program's, and what to add to its environment,
    to run it under strace with `options`: each an expression for -e (trace=..., inject=...)
    or one of strace's own options (beginning with "-"); strace writes its log to `log`.
    `detached` makes strace a grandchild in a process group of its own (-DD): the program
    keeps the pid it was started with and is alone in its group, so that a stop of the
    group is its own and strace is not stopped with it. With `attach` (a pid) the command
    is strace's alone, attaching to that process where it is."""
    command = [STRACE, "-qq", "-o", log, *(["-DD"] if detached else [])]
    for option in options:
        command += [option] if option.startswith("-") else ["-e", option]
    if attach is not None:
        command += ["-p", str(attach)]
    # LeakSanitizer cannot run under a tracer, and would fail every traced run.
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return command, {"ASAN_OPTIONS": asan}


def inject(call, error, when=None):
    """strace's expression that fails `call` with `error` (a name such as EIO, or
    "retval=N" to return N): every one, or the `when`-th (a number, "N+" for that one and
    every later one)."""
    result = error if "=" in error else f"error={error}"
    return f"inject={call}:{result}" + (f":when={when}" if when is not None else "")


def logged(log, text):
    """Whether the strace log holds `text` (such as "--- stopped by SIGTSTP ---", which
    tells a stop of the traced program from the stops of its calls)."""
    with open(log, errors="replace") as f:
        return text in f.read()


def ordinals(log, call, pick):
    """Which calls of `call` in the strace log (1 = the first) `pick(line)` is true of."""
    found = []
    count = 0
    with open(log, errors="replace") as f:
        for line in f:
            if line.split("(", 1)[0].split()[-1:] == [call]:
                count += 1
                if pick(line):
                    found.append(count)
    return found

#!/usr/bin/env python3
"""System calls per interactive cycle on a terminal (a token, its answer, a key press).

The program runs under `strace -c` on a pseudo-terminal of its own; a session of 1 cycle
and one of 1 + N cycles are counted, and the difference divided by N is what one cycle
costs, by system call. Needs strace.

Usage: bench/syscalls_per_cycle.py [path/to/starsign] [cycles]
"""

import collections
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
if len(sys.argv) > 1:
    os.environ["STARSIGN"] = os.path.abspath(sys.argv[1])

import pty_session  # noqa: E402  (after STARSIGN is set)
from dialogue import STARSIGN  # noqa: E402


def counts(cycles, log):
    session = pty_session.PtySession(wrapper=["strace", "-f", "-c", "-o", log])
    try:
        session.wait_for_key_wait(False)
        for _ in range(cycles):
            before = session.output.count(b"Oven")
            session.send("21март\r")
            session.wait_for(lambda: session.output.count(b"Oven") > before, "the answer")
            session.wait_for_key_wait()
            session.send("x")
            session.wait_for_key_wait(False)
        session.send("\x04")
        session.wait_for_exit()
    finally:
        session.close()
    calls = collections.Counter()
    with open(log) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[-1] not in ("syscall", "total") and fields[0][0].isdigit():
                calls[fields[-1]] = int(fields[3])
    return calls


def main():
    more = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory() as work:
        one = counts(1, os.path.join(work, "one"))
        many = counts(1 + more, os.path.join(work, "many"))
    per_cycle = {name: (many[name] - one[name]) / more for name in many}
    print(f"{STARSIGN}: system calls per cycle (token, answer, key), over {more} cycles")
    for name, count in sorted(per_cycle.items(), key=lambda item: -item[1]):
        if count:
            print(f"  {name:16} {count:g}")
    print(f"  {'total':16} {sum(per_cycle.values()):g}")


if __name__ == "__main__":
    main()

"""What /proc tells of a running process: its state, how often it has slept, the system call
it is in, the signals it ignores; and how long it has rested without answering."""

import os
import time

from dialogue import TIMEOUT

# The numbers of the system calls the tests look for a process in, on the machines they
# are known for; elsewhere the tests that need them are skipped.
SYSTEM_CALLS = {
    "x86_64": {"read": 0, "write": 1, "kill": 62, "pselect6": 270},
    "aarch64": {"read": 63, "write": 64, "kill": 129, "pselect6": 72},
}.get(os.uname().machine, {})

QUICK = 5  # seconds: what takes milliseconds when it works, on a loaded machine too


def process_state(pid):
    """The state letter /proc gives process `pid` (R, S, T when stopped, t when stopped by
    its tracer, Z), or "gone"."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):  # gone before or while it was read
        return "gone"


def _status_number(pid, field):
    with open(f"/proc/{pid}/status") as f:
        return sum(int(line.split()[1]) for line in f if line.startswith(field))


def process_switches(pid):
    """How often process `pid` has given up the processor: it grows each time it runs."""
    return _status_number(pid, ("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"))


def process_sleeps(pid):
    """How many times process `pid` has gone to sleep."""
    return _status_number(pid, "voluntary_ctxt_switches:")


def processor_seconds(pid):
    """The processor time process `pid` has used, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_delay(pid):
    """How long process `pid` has waited, runnable, for a processor, in seconds; a process
    that has ended and is not yet reaped still tells it."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[1]) / 1e9


def system_call(pid):
    """The name of the system call process `pid` is in (one of SYSTEM_CALLS, else its
    number), "running", or None when it is in none or gone."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            first = f.read().split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    if first == "running":
        return first
    if first == "-1":
        return None
    names = {number: name for name, number in SYSTEM_CALLS.items()}
    return names.get(int(first), first)


def asleep_in(pid, call):
    """Whether process `pid` sleeps in the system call named `call`."""
    return process_state(pid) == "S" and system_call(pid) == call


def tracer(pid):
    """The pid of the process tracing process `pid`, or 0."""
    return _status_number(pid, "TracerPid:")


def wait_for_end(process, seconds=QUICK):
    """Waits for the end of `process` (a subprocess.Popen); fails once it has got nowhere
    for `seconds` (see Idleness), or after TIMEOUT. Returns its return code."""
    idleness = Idleness(process.pid, seconds)
    deadline = time.monotonic() + TIMEOUT
    while process.poll() is None:
        stuck = idleness.stuck()
        if stuck or time.monotonic() > deadline:
            raise AssertionError(f"waiting for process {process.pid} to end, "
                                 f"{stuck or 'timed out'}")
        time.sleep(0.01)
    return process.returncode


def ignored_signals(pid):
    """The signals process `pid` ignores."""
    with open(f"/proc/{pid}/status") as f:
        mask = next(int(line.split()[1], 16) for line in f if line.startswith("SigIgn:"))
    return {number for number in range(1, 65) if mask & (1 << (number - 1))}


class Idleness:
    """Whether process `pid` has stopped getting anywhere: it has rested (asleep or stopped,
    without running once) for QUICK seconds, or has used QUICK seconds of processor time,
    since the watch began. On a loaded machine a process kept from the processor shows as
    runnable, and uses none, so neither counts the time it waits for its turn."""

    def __init__(self, pid, seconds=QUICK):
        self.pid = pid
        self.seconds = seconds
        self.switches = None
        self.resting_since = None
        try:
            self.processor_at_start = processor_seconds(pid)
        except (FileNotFoundError, ProcessLookupError):
            self.processor_at_start = None

    def stuck(self):
        """What the process has done for too long, or None."""
        try:
            state = process_state(self.pid)
            switches = process_switches(self.pid)
            processor = processor_seconds(self.pid)
        except (FileNotFoundError, ProcessLookupError):  # gone: its end is another's to see
            return None
        if self.processor_at_start is not None and \
                processor - self.processor_at_start > self.seconds:
            return f"it ran {self.seconds} processor seconds"
        now = time.monotonic()
        resting = state in ("S", "T")
        if not resting or switches != self.switches or self.resting_since is None:
            self.switches = switches
            self.resting_since = now if resting else None
            return None
        if now - self.resting_since > self.seconds:
            return f"it rested {self.seconds} seconds ({state})"
        return None

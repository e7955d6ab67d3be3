"""Faults injected into a short session, one at a time, for every system call and every
allocation the program makes: the program either runs as a clean run does or ends with a
non-zero status and a message, and never aborts, crashes or hangs.

The Nth call of each kind of system call fails (strace's fault injection) with EIO, and, where
the program is to retry, with EINTR and EAGAIN too: those runs must be exactly a clean run's.
The Nth allocation fails through a preloaded allocator, or the Nth and every one after it;
and the program runs under a table of limits on its address space (ulimit -v). Only the
program's own calls count, the ones made from main on, not the dynamic loader's or the C
runtime's before it. Memory that runs out ends a run as a clean run does or with status 1
and "starsign: memory exhausted", in the locale's language and charset once the catalog has
been read, and with the terminal as found; this is tried in the Russian locales too, where
the catalog is looked up, in UTF-8 and in KOI8-R.

On the terminal a failed query may make the program take it for no terminal at all (fewer
escape sequences, no key wait): that is allowed while the text stays the same. The keys the
session presses are tabs, which read the same either way: as a key, or as white space between
words, and the echo of a tab is easy to tell from the dialogue's own text.

Faults in the terminal's own calls where the program gives the terminal back, one each:
reported, never ignored, EINTR and EAGAIN waited out, the rest of a text cut by an ending
signal tried again only after an interruption; without its watch for pending stops, or
unable to ask which are pending, Ctrl+Z still stops the program.
"""

import concurrent.futures
import fcntl
import os
import pty
import re
import resource
import select
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest
from dataclasses import dataclass

from dialogue import (COLOURS, CYCLE, PLAIN_CYCLE, PROGRAM_SEQUENCES, RESET, STARSIGN, TIMEOUT,
                      environment, key_wait_modes, wait_until)
from processes import SYSTEM_CALLS, asleep_in, process_sleeps, tracer
from pty_session import in_key_wait, session
from tracing import STRACE, inject, logged, ordinals, under_strace

ALLOCATOR = os.environ.get("FAILING_ALLOCATION_LIBRARY")

KEY = "\t"
# The second answer is the first text printed after the terminal shows the program's colours
# that needs memory of its own (the first fits inside its string).
SECOND_ANSWER = "Вы Близнецы"
# What the terminal session types, each once the text before it has appeared (after the
# echo of the line typed before).
TYPED = [(CYCLE, "21март\r"), ("Oven", KEY), (CYCLE, "22май\r"), (SECOND_ANSWER, KEY),
         (CYCLE, "\x04")]
PIPED = "21март\n22май\n"
PIPED_OUTPUT = CYCLE + "Oven" + CYCLE + SECOND_ANSWER + CYCLE

# The locales the allocation faults are tried in, with their charsets: the C locale reads no
# catalog, the Russian ones read it and convert its texts.
LOCALES = {"C.UTF-8": "utf-8", "ru_RU.UTF-8": "utf-8", "ru_RU.KOI8-R": "koi8_r"}
MEMORY_EXHAUSTED = "starsign: memory exhausted\n"
MEMORY_EXHAUSTED_IN_RUSSIAN = "starsign: память исчерпана\n"
# Faults of memory, as opposed to those of system calls: the Nth allocation fails, every
# allocation from the Nth on fails, or the address space is limited to N KiB.
MEMORY_FAULTS = {"allocation", "allocations from", "address space"}

STAGE_PATIENCE = 5  # seconds for a stage to appear before the rest is typed regardless
KEY_WAIT_PATIENCE = 1  # seconds for the key wait's modes before the key is pressed anyway
RUN_LIMIT = 30  # seconds a run may take in all; longer is a hang

# Calls with no failure to report: they cannot fail, or never return. The kernel's brk answers
# with the break, never an error, and glibc takes any futex failure for a bug of its own.
CANNOT_FAIL = {"brk", "exit", "exit_group", "futex", "getpgrp", "getpid", "getppid", "gettid",
               "rt_sigreturn"}
# Where the program is to retry: the failure is only a delay, and the run must not change.
RETRIED = {"EINTR": {"read", "write", "pselect6"}, "EAGAIN": {"read", "write"}}
# A mode switch is retried when interrupted; other ioctls need not be.
RETRIED_IOCTL = re.compile(r"\bTCSETS[WF]?\b")
# What the program asks the terminal: whether it is one, its modes, its foreground group.
QUERY_IOCTL = re.compile(r"\b(TCGETS|TIOCGPGRP)\b")
SANITIZER_LIBRARY = re.compile(r"/lib(a|ub|l|t)san\.so")
# What the dynamic loader says when it finds too little room to start the program.
LOADER_FAILURE = re.compile(rb"error while loading shared libraries|cannot allocate TLS data")


@dataclass
class Run:
    status: int = 0  # as os.waitpid gives it
    output: bytes = b""  # what the program wrote to the terminal or its standard output
    errors: bytes = b""  # its standard error
    modes_kept: bool = True  # the terminal's modes at the end are those it had at the start
    hung: bool = False
    injected: bool = True  # the fault was made: the call to fail came
    before_main: bool = False  # the dynamic loader found too little room to start the program


@dataclass(frozen=True)
class Fault:
    """The `nth` of the program's calls of `kind` (a system call, or one of MEMORY_FAULTS)
    fails with `error`; `call` is what a clean run's trace shows of it."""
    kind: str
    nth: int
    error: str = "ENOMEM"
    index: int = 0  # strace's count of the call, with the loader's before it
    call: str = ""

    def retried(self):
        if self.kind == "ioctl" and self.error == "EINTR":
            return bool(RETRIED_IOCTL.search(self.call))
        return self.kind in RETRIED.get(self.error, ())

    def is_query(self):
        """A failed query may make the terminal look like no terminal at all."""
        return self.kind == "ioctl" and bool(QUERY_IOCTL.search(self.call))


def text_of(output):
    """The dialogue's text as shown: the program's sequences and the echoed keys left out."""
    return PROGRAM_SEQUENCES.sub(b"", output).replace(KEY.encode(), b"")


def command_for(fault, trace=os.devnull):
    """The command line, and what it adds to the environment, that injects `fault`; strace
    writes what it injected to `trace`."""
    if fault is None:
        return [STARSIGN], {}
    if fault.kind == "allocation":
        return [STARSIGN], {"LD_PRELOAD": ALLOCATOR, "FAILING_ALLOCATION": str(fault.nth)}
    if fault.kind == "allocations from":
        return [STARSIGN], {"LD_PRELOAD": ALLOCATOR, "FAILING_ALLOCATIONS_FROM": str(fault.nth)}
    if fault.kind == "address space":
        return [STARSIGN], {}
    return traced([f"trace={fault.kind}", "--seccomp-bpf",
                   f"inject={fault.kind}:error={fault.error}:when={fault.index}"], trace)


def traced(options, trace):
    """The program under strace with `options` (each after -e, or one of strace's own)."""
    command, extra = under_strace("-f", *options, log=trace)
    return command + [STARSIGN], extra


def status_of(returncode):
    """A subprocess return code as os.waitpid gives the status."""
    return -returncode if returncode < 0 else returncode << 8


def limited_to(limit):
    """What the child does before it runs the program: its address space limited to `limit`
    bytes, when there is a limit."""
    def limit_address_space():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return limit_address_space


def run_piped(command, extra, locale="C.UTF-8", limit=None):
    # In a process group of its own, so that a hung program goes with its tracer.
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=environment(locale, **extra),
                          start_new_session=True, preexec_fn=limited_to(limit)) as process:
        try:
            output, errors = process.communicate(PIPED.encode(LOCALES[locale]),
                                                 timeout=RUN_LIMIT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, errors = process.communicate()
            return Run(hung=True, output=output, errors=errors)
    return Run(status=status_of(process.returncode), output=output, errors=errors)


class Terminal:
    """A pseudo-terminal whose session the program (or the tracer over it) leads. Standard
    error goes to a pipe, so that a message is told from the dialogue."""

    def __init__(self, command, env, codec, limit):
        self.fd, terminal = pty.openpty()
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.found = termios.tcgetattr(self.fd)
        self.output = b""
        self.codec = codec

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            limited_to(limit)()

        self.process = subprocess.Popen(
            command, stdin=terminal, stdout=terminal, stderr=subprocess.PIPE, env=env,
            start_new_session=True, preexec_fn=take_terminal)
        os.close(terminal)
        self.deadline = time.monotonic() + RUN_LIMIT

    def read_some(self, timeout):
        if not select.select([self.fd], [], [], timeout)[0]:
            return False
        try:
            more = os.read(self.fd, 65536)
        except OSError:  # EIO: nothing has the terminal open any more
            return False
        self.output += more
        return bool(more)

    def wait_for(self, condition, patience):
        end = min(time.monotonic() + patience, self.deadline)
        while not condition() and self.process.poll() is None and time.monotonic() < end:
            self.read_some(0.01)

    def run(self, typed):
        """Types each stage's keys once its text has appeared, or has not in time."""
        for done, (_, keys) in enumerate(typed):
            shown = text_shown(typed[:done + 1], self.codec)
            self.wait_for(lambda: text_of(self.output).endswith(shown), STAGE_PATIENCE)
            if keys == KEY:
                self.wait_for(lambda: key_wait_modes(termios.tcgetattr(self.fd)[3]),
                              KEY_WAIT_PATIENCE)
            if self.process.poll() is not None:
                break
            os.write(self.fd, keys.encode(self.codec))
        # Without the key wait, the last tab waits in the line, and ends it in place of the
        # Ctrl+D: a user would press Ctrl+D again.
        self.wait_for(lambda: False, STAGE_PATIENCE)
        if self.process.poll() is None:
            os.write(self.fd, b"\x04")
        try:
            errors = self.process.communicate(timeout=max(0, self.deadline - time.monotonic()))[1]
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)  # the program with its tracer
            errors = self.process.communicate()[1]
            self.drain()
            return Run(hung=True, output=self.output, errors=errors)
        self.drain()
        return Run(status=status_of(self.process.returncode), output=self.output, errors=errors,
                   modes_kept=termios.tcgetattr(self.fd) == self.found)

    def drain(self):
        """Reads the rest once the program has ended: until the terminal is closed on its
        side too, as the kernel may still be handing over the last bytes."""
        deadline = time.monotonic() + STAGE_PATIENCE
        while time.monotonic() < deadline:
            if not select.select([self.fd], [], [], 0.05)[0]:
                continue
            try:
                more = os.read(self.fd, 65536)
            except OSError:  # EIO: nothing has the terminal open any more
                return
            if not more:
                return
            self.output += more

    def close(self):
        os.close(self.fd)


def text_shown(typed, codec="utf-8"):
    """The text on the terminal once the stages of `typed` have appeared, before the keys
    of the last are typed: the dialogue's texts and the echo of the lines typed."""
    lines = [keys.replace("\r", "\n") if keys.endswith("\r") else "" for _, keys in typed]
    shown = "".join(stage + line for (stage, _), line in zip(typed, lines[:-1] + [""]))
    return shown.replace("\n", "\r\n").encode(codec)


def run_on_terminal(command, extra, locale="C.UTF-8", limit=None):
    terminal = Terminal(command, environment(locale, TERM="xterm", **extra), LOCALES[locale],
                        limit)
    try:
        return terminal.run(TYPED)
    finally:
        terminal.close()


SESSIONS = {"terminal": run_on_terminal, "pipe": run_piped}


def clean_text(session, locale):
    codec = LOCALES[locale]
    return text_shown(TYPED, codec) if session == "terminal" else PIPED_OUTPUT.encode(codec)


def run_case(session, fault, locale="C.UTF-8"):
    if fault.kind == "address space":
        run = SESSIONS[session](*command_for(fault), locale, fault.nth * 1024)
        # The loader's own failure to map the libraries, before the program runs at all.
        run.before_main = (os.WIFEXITED(run.status) and os.WEXITSTATUS(run.status) == 127
                           and LOADER_FAILURE.search(run.errors) is not None)
        return run
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "trace")
        run = SESSIONS[session](*command_for(fault, trace), locale)
        if fault.kind not in MEMORY_FAULTS:
            with open(trace, errors="replace") as f:  # its reasons in the locale's charset
                run.injected = "(INJECTED)" in f.read()
    return run


def headline(message):
    """What a message that is not the program's says first: a sanitizer's report names its
    error on its ERROR line, the rest is the stack."""
    lines = message.splitlines()
    errors = [line for line in lines if "ERROR:" in line or "runtime error" in line]
    return (errors or lines or [""])[0][-120:]


def what_went_wrong(fault, run, clean, locale="C.UTF-8"):
    """Nothing when `run` keeps the promise; otherwise how it broke it."""
    if not run.injected:
        return "never injected: the clean run's count of the call is off"
    if run.hung:
        return "hung: no end within the time limit"
    if os.WIFSIGNALED(run.status):
        said = run.errors.decode(errors="replace").strip().splitlines()[:1]
        return f"killed by {signal.Signals(os.WTERMSIG(run.status)).name}: {''.join(said)!r}"
    code = os.WEXITSTATUS(run.status)
    message = run.errors.decode(errors="replace").strip()
    if fault.retried():
        if (code, run.output, run.errors, run.modes_kept) == (0, clean.output, b"", True):
            return None
        if code != 0:
            return f"not retried: status {code}, {message!r}"
        return "not retried: the run differs from a clean run"
    if code != 0 and fault.kind in MEMORY_FAULTS:
        return memory_exhausted_wrongly(run, code, locale)
    if code != 0:
        if not message.startswith("starsign: "):
            return f"status {code} without a starsign: message: {headline(message)!r}"
        return None
    if run.errors:
        return f"status 0 with a message: {message!r}"
    if not run.modes_kept:
        return "status 0, the terminal's modes left changed"
    if run.output == clean.output:
        return None
    if not fault.is_query():
        return "status 0 with other output: " + difference(run.output, clean.output)
    if text_of(run.output) != text_of(clean.output):
        return "status 0 with other text: " + difference(text_of(run.output), text_of(clean.output))
    return None


def memory_messages(locale):
    """What the program may say when memory runs out in `locale`: English until it has read
    the catalog, the translation in the locale's charset after."""
    messages = {MEMORY_EXHAUSTED.encode()}
    if locale.startswith("ru_"):
        messages.add(MEMORY_EXHAUSTED_IN_RUSSIAN.encode(LOCALES[locale]))
    return messages


def memory_exhausted_wrongly(run, code, locale):
    """Nothing when a run that failed for want of memory ended as it should."""
    if code != 1 or run.errors not in memory_messages(locale):
        return f"status {code} with {headline(run.errors.decode(errors='replace'))!r}"
    if not run.modes_kept:
        return "memory exhausted, the terminal's modes left changed"
    if run.output.rfind(COLOURS.encode()) > run.output.rfind(RESET.encode()):
        return "memory exhausted, the program's colours left on"
    return None


def difference(output, clean):
    """Where `output` strays from `clean`, and how."""
    at = next((i for i, (a, b) in enumerate(zip(output, clean)) if a != b),
              min(len(output), len(clean)))
    return f"byte {at}: {output[at:at + 16]!r}, not {clean[at:at + 16]!r}"


def table(session, failures):
    """One row per run of failing cases, next to each other in their table, that differ only
    in their number."""
    rows = []
    for at, fault, wrong in failures:
        last = rows[-1] if rows else None
        if last and (last[0].kind, last[0].error, last[2]) == (fault.kind, fault.error, wrong) \
                and last[3] + 1 == at and not fault.call:
            last[1] = fault
            last[3] = at
        else:
            rows.append([fault, fault, wrong, at])
    lines = []
    for first, last, wrong, _ in rows:
        numbers = f"#{first.nth}" if first is last else f"#{first.nth}-{last.nth}"
        lines.append(f"  {session:8} {first.kind:16} {numbers:9} {first.error:6} {wrong}")
        if first.call:
            lines.append(f"{'':42}{first.call}")
    return "\n".join(lines)


def own_system_calls(session, locale="C.UTF-8"):
    """Every system call the program itself makes in a clean run of `session`, as a Fault to
    be given an error. They are traced with their stacks: a call is the program's when main
    is on its stack, and the sanitizers' runtime did not make it for itself."""
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "trace")
        SESSIONS[session](*traced(["-k"], trace), locale)
        with open(trace, errors="replace") as f:  # its reasons in the locale's charset
            lines = f.read().splitlines()
    calls = []  # (kind, the trace's line, its stack's frames, innermost first)
    for line in lines:
        call = re.match(r"^\d+\s+(\w+)\(", line)
        if call:
            calls.append((call.group(1), line.split(None, 1)[1], []))
        elif line.startswith(" > ") and calls:
            calls[-1][2].append(line[3:])
    counted = {}  # strace's count of each kind so far, the loader's calls included
    own = {}
    faults = []
    for kind, line, frames in calls:
        counted[kind] = counted.get(kind, 0) + 1
        if kind not in CANNOT_FAIL and made_by_main(frames):
            own[kind] = own.get(kind, 0) + 1
            faults.append(Fault(kind, own[kind], "", counted[kind], line[:70]))
    return faults


def made_by_main(frames):
    """Whether a call with this stack is main's, made through the C library or the
    sanitizers' stand-ins for it, not by the sanitizers for their own ends (memory for their
    heap, probes of memory)."""
    if not any("(main+0x" in frame for frame in frames):
        return False
    program = os.path.realpath(STARSIGN) + "("
    for frame in frames:
        if frame.startswith(program):
            return True
        if SANITIZER_LIBRARY.search(frame) and "interceptor" not in frame:
            return False
    return True


def with_errors(calls):
    """EIO for every call; EINTR and EAGAIN too where the program is to retry."""
    faults = []
    for call in calls:
        for error in ["EIO", "EINTR", "EAGAIN"]:
            fault = Fault(call.kind, call.nth, error, call.index, call.call)
            if error == "EIO" or fault.retried():
                faults.append(fault)
    return faults


def allocation_count(session, locale="C.UTF-8"):
    """How many allocations main makes in a clean run of `session`."""
    with tempfile.TemporaryDirectory() as folder:
        count = os.path.join(folder, "count")
        SESSIONS[session]([STARSIGN], {"LD_PRELOAD": ALLOCATOR, "FAILING_ALLOCATION_COUNT": count},
                          locale)
        with open(count) as f:
            return int(f.read())


class FaultInjection(unittest.TestCase):
    def assert_every_fault_survived(self, session, faults, locale="C.UTF-8"):
        """Runs `session` in `locale` once for each of `faults`; returns the runs."""
        clean = SESSIONS[session](*command_for(None), locale)
        self.assertEqual((clean.status, clean.errors, clean.modes_kept), (0, b"", True))
        self.assertEqual(text_of(clean.output), clean_text(session, locale))
        self.assertTrue(faults, "no calls found to fail")
        with concurrent.futures.ProcessPoolExecutor(os.cpu_count()) as pool:
            runs = list(pool.map(run_case, [session] * len(faults), faults,
                                 [locale] * len(faults)))
        failures = [(at, fault, wrong) for at, (fault, run) in enumerate(zip(faults, runs))
                    if not run.before_main and (wrong := what_went_wrong(fault, run, clean, locale))]
        if failures:
            self.fail(f"{len(failures)} of {len(faults)} faults broke the promise in {locale}:\n"
                      + table(session, failures))
        return runs


@unittest.skipUnless(STRACE, "needs strace")
class SystemCallFaults(FaultInjection):
    def test_every_system_call_failed_on_a_terminal(self):
        self.assert_every_system_call_survived("terminal")

    def test_every_system_call_failed_on_a_pipe(self):
        self.assert_every_system_call_survived("pipe")

    def assert_every_system_call_survived(self, session):
        """In the C locale, and in a Russian one, where the catalog is read and converted."""
        for locale in ["C.UTF-8", "ru_RU.KOI8-R"]:
            with self.subTest(locale=locale):
                self.assert_every_fault_survived(
                    session, with_errors(own_system_calls(session, locale)), locale)


@unittest.skipUnless(ALLOCATOR, "the sanitizers' allocator takes every allocation: "
                     "no failing allocator can be preloaded in this build")
class AllocationFaults(FaultInjection):
    def test_every_allocation_failed_on_a_terminal(self):
        self.assert_every_allocation_survived("terminal")

    def test_every_allocation_failed_on_a_pipe(self):
        self.assert_every_allocation_survived("pipe")

    def assert_every_allocation_survived(self, session):
        """Each allocation of a clean run fails, alone and with every one after it, in each
        locale; in the Russian ones the message is translated once the catalog is read."""
        for locale in LOCALES:
            with self.subTest(locale=locale):
                count = allocation_count(session, locale)
                for kind in ["allocation", "allocations from"]:
                    faults = [Fault(kind, n) for n in range(1, count + 1)]
                    runs = self.assert_every_fault_survived(session, faults, locale)
                    if locale.startswith("ru_"):
                        self.assert_translated_once_read(faults, runs, locale)

    def assert_translated_once_read(self, faults, runs, locale):
        """Some run says the message in Russian, and none after the first that does says it
        in English: once the catalog has been read, the message is taken from it."""
        russian = MEMORY_EXHAUSTED_IN_RUSSIAN.encode(LOCALES[locale])
        said = [(fault.nth, run.errors) for fault, run in zip(faults, runs)
                if run.errors in memory_messages(locale)]
        first = next((nth for nth, errors in said if errors == russian), None)
        self.assertIsNotNone(first, f"no {faults[0].kind} fault gave the message in Russian")
        english = [nth for nth, errors in said if nth > first and errors != russian]
        self.assertFalse(english, f"in English after #{first} ({faults[0].kind}): #{english}")


# ulimit -v in KiB: from below what the dynamic loader needs to map the libraries, through
# the region where the C library's locale and catalog loading run short, finely, to well
# above what a clean run needs.
ADDRESS_SPACE_LIMITS = {"pipe": [1024, 2048, 3072, *range(4096, 16384, 16), 32768, 65536],
                        "terminal": [1024, 2048, 3072, *range(4096, 16384, 128), 32768, 65536]}


@unittest.skipUnless(ALLOCATOR, "the sanitizers reserve terabytes of address space: no limit "
                     "on it can be tried in this build")
class AddressSpaceLimits(FaultInjection):
    def test_every_address_space_limit_on_a_terminal(self):
        self.assert_every_limit_survived("terminal")

    def test_every_address_space_limit_on_a_pipe(self):
        self.assert_every_limit_survived("pipe")

    def assert_every_limit_survived(self, session):
        limits = ADDRESS_SPACE_LIMITS[session]
        for locale in LOCALES:
            with self.subTest(locale=locale):
                faults = [Fault("address space", kib) for kib in limits]
                runs = self.assert_every_fault_survived(session, faults, locale)
                # The table reaches from too little to start at all to plenty.
                self.assertTrue(runs[0].before_main, "the lowest limit is not low enough")
                self.assertEqual(runs[-1].status, 0, "the highest limit is not high enough")



def is_stopped(s):
    return s.state() in ("T", "t")  # t: stopped while traced, as in each traced call


@unittest.skipUnless(STRACE, "needs strace")
class TerminalFaults(unittest.TestCase):
    """A failure of the terminal where the program gives it back is reported, never
    ignored; EINTR and EAGAIN are waited out."""

    def traced(self, script, syscall, failure=None, **options):
        """Runs `script(session)` with the program under strace, which logs `syscall`; with
        `failure` ((error, when)) it fails that call (see tracing.inject). Returns the
        session, what the script returns and the log."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        log = os.path.join(folder.name, "log")
        faults = [inject(syscall, *failure)] if failure else []
        wrapper, extra = under_strace(f"trace={syscall}", *faults, log=log)
        s = session(self, wrapper=wrapper, **extra, **options)
        return s, script(s), log

    @unittest.skipUnless("write" in SYSTEM_CALLS, "needs the number of write(2) on this machine")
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
        # Waits without reading the terminal, which must stay full: asleep in a write, which
        # then waits for room, not merely in one, which may go through.
        wait_until(lambda: asleep_in(s.pid, "write"), lambda: time.sleep(0.001),
                   lambda: "the first write never waited for room")
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        log = os.path.join(folder.name, "log")
        first = 2 if syscall == "write" else 1  # the attach makes the waiting write again
        command, _ = under_strace("trace=write,pselect6", inject(syscall, error, first), log=log,
                                  attach=s.pid)
        slept = process_sleeps(s.pid)
        strace = subprocess.Popen(command)
        self.addCleanup(strace.wait, TIMEOUT)
        # Attached, strace stops the program and lets it make the write again, traced: it
        # has slept since, and sleeps in the write once more. A signal before then would
        # cut the write untraced, and the count of writes would be off by one.
        wait_until(lambda: tracer(s.pid) and process_sleeps(s.pid) > slept and
                   asleep_in(s.pid, "write"), lambda: time.sleep(0.001),
                   lambda: "strace never took hold of the write")
        os.kill(s.pid, signal.SIGTERM)
        status = s.wait_for_exit()
        strace.wait(TIMEOUT)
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
        prompt = PLAIN_CYCLE.encode()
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
        entering, leaving = ordinals(log, "ioctl", lambda line: "TCSETS" in line)[:2]
        # From the switch back on, every switch fails: line input never comes back, yet the
        # colours are reset before the failure is told.
        cases = [("EIO", leaving, True), ("EINTR", leaving, False), ("EIO", entering, True),
                 ("EIO", f"{leaving}+", True)]
        for error, ordinal, fails in cases:
            with self.subTest(error, entering=ordinal == entering,
                              every_later_one=ordinal != leaving):
                s, status, _ = self.traced(self.two_dates_with_key_waits, "ioctl", (error, ordinal))
                if ordinal != f"{leaving}+":
                    self.assertTrue(s.has_line_input())
                if fails:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 1)
                    self.assertIn(
                        (RESET + "starsign: cannot set the terminal's input mode").encode(),
                        s.output)
                    self.assertEqual(s.output.count(b"Oven"), 1, "no token read in the key wait's mode")
                else:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 0)
                    self.assertEqual(s.output.count(b"Oven"), 2)

    def test_a_read_that_fails_in_the_foreground_is_reported_and_an_interrupted_one_made_again(self):
        def read_once(s):
            s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE.encode()) or
                       b"starsign:" in s.output, "the prompt")
            s.send("\x04")
            return s.wait_for_exit()

        _, clean, log = self.traced(read_once, "read")
        self.assertEqual(os.waitstatus_to_exitcode(clean), 0)
        first = ordinals(log, "read", lambda line: line.startswith("read(0,"))[0]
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
            s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE.encode()), "the prompt")
            s.send("\x04")
            return s.wait_for_exit()

        _, clean, log = self.traced(end_at_once, "write")
        self.assertEqual(os.waitstatus_to_exitcode(clean), 0)
        last = ordinals(log, "write", lambda line: r'"\33[0m\33[J"' in line)[-1]
        cases = [("EIO", 1), ("ENOSPC", 1), ("EBADF", 1), ("retval=0", 1), ("EAGAIN", 0)]
        for error, status_wanted in cases:
            with self.subTest(error):
                s, status, _ = self.traced(end_at_once, "write", (error, last))
                self.assertEqual(os.waitstatus_to_exitcode(status), status_wanted)
                if status_wanted:
                    self.assertIn(b"starsign: cannot write output: ", s.output)
                else:
                    self.assertTrue(s.output.endswith(RESET.encode()), s.output[-40:])

    def test_ctrl_z_still_stops_it_without_a_watch_for_pending_stops_or_a_way_to_ask_it(self):
        # No watch at all; or one that wakes the wait while asking which signals are
        # pending fails every time, so that a stop must be taken on the watch's word.
        for syscall, error, when, watched in [("signalfd4", "EMFILE", None, False),
                                              ("rt_sigpending", "EFAULT", "1+", True)]:
            with self.subTest(syscall):
                folder = tempfile.TemporaryDirectory()
                self.addCleanup(folder.cleanup)
                log = os.path.join(folder.name, "log")
                # Out of the program's process group, strace is not stopped with it.
                wrapper, extra = under_strace(f"trace={syscall}", inject(syscall, error, when),
                                              log=log, detached=True)
                s = in_key_wait(self, job=True, wrapper=wrapper, **extra)
                s.send("\x1a")
                # Traced, it shows as stopped in every call it makes; strace tells when the
                # stop is the program's own.
                s.wait_for(lambda: logged(log, "--- stopped by SIGTSTP ---"), "the stop")
                if watched:  # else the kernel stops it with the terminal as it is
                    s.wait_for(lambda: s.output.endswith(RESET.encode()), "the default colours")
                    self.assertTrue(s.has_line_input(), "echo and line input while stopped")
                s.stays(lambda: is_stopped(s), 0.2, "stopped, not going on by itself")
                os.kill(s.pid, signal.SIGCONT)
                s.wait_for(lambda: not is_stopped(s), "the continue")
                s.wait_for_key_wait()
                s.send("x")
                s.wait_for(lambda: s.output.endswith(PLAIN_CYCLE.encode()), "the next cycle")
                s.wait_for_key_wait(False)
                s.send("\x04")
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), 0)


if __name__ == "__main__":
    unittest.main()

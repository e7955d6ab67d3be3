"""What the dialogue prints, written out independently of the program, and ways to run it."""

import os
import re
import select
import subprocess
import termios
import time

STARSIGN = os.path.abspath(
    os.environ.get("STARSIGN", os.path.join(os.path.dirname(__file__), "..", "build", "starsign")))

TITLE = " " * 54 + "Программа" + " " * 4 + "Знаки Тарвела" + "\n"
PROMPT = "Введите пожалуйста дату и месяц сразу - пример 21март 21апрель и т.д. \n"
CYCLE = TITLE + PROMPT

DATA = os.path.join(os.path.dirname(__file__), "data")

TIMEOUT = 30  # seconds any awaited thing may take, even in a sanitizer build

CLEAR = "\x1b[H\x1b[2J"
COLOURS = "\x1b[31;106m\x1b[J"
RESET = "\x1b[0m\x1b[J"

PROGRAM_SEQUENCES = re.compile(b"|".join(re.escape(s.encode()) for s in (CLEAR, COLOURS, RESET)))

# What a pseudo-terminal shows: it turns each line feed the program writes into CR LF.
START = (CLEAR + COLOURS + CYCLE).replace("\n", "\r\n")
NEXT = (COLOURS + CYCLE).replace("\n", "\r\n")
PLAIN_CYCLE = CYCLE.replace("\n", "\r\n")

MONTHS = ["январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь",
          "октябрь", "ноябрь", "декабрь"]
# Each sign's answer and first date (day, month), in the year's order from 21 March.
SIGN_STARTS = [("Oven", 21, 3), ("ВЫ ТЕЛЕЦ", 21, 4), ("Вы Близнецы", 22, 5), ("Вы Рак", 22, 6),
               ("Вы Лев", 23, 7), ("Вы Дева", 24, 8), ("Вы Весы", 24, 9),
               ("Вы Скорпион", 24, 10), ("ВЫ Стрелец", 23, 11), ("Вы Козерог", 22, 12),
               ("Вы Водолей", 21, 1), ("Вы Рыбы", 19, 2)]


def every_date():
    """Every date the program answers, as (date, answer), from 21 March round the year, in
    which every month has 31 days."""
    starts = {(day, month): answer for answer, day, month in SIGN_STARTS}
    dates = []
    day, month, answer = 21, 3, None
    for _ in range(31 * 12):
        answer = starts.get((day, month), answer)
        dates.append((f"{day}{MONTHS[month - 1]}", answer))
        day, month = (day + 1, month) if day < 31 else (1, month % 12 + 1)
    return dates


def data(name):
    """The bytes of tests/data/`name`."""
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def environment(locale="C.UTF-8", **extra):
    """The caller's environment with only `locale` naming the charset and the language."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env["LC_ALL"] = locale
    env.update(extra)
    return env


def run_piped(stdin, locale="C.UTF-8", **kwargs):
    """Runs the program with `stdin` (bytes) piped in; returns the finished process."""
    return subprocess.run([STARSIGN], input=stdin, capture_output=True, timeout=TIMEOUT,
                          env=environment(locale), **kwargs)


def read_until(fd, done, timeout=TIMEOUT):
    """Reads from `fd` until done(everything read so far) holds, and returns what was read;
    fails when the output ends first or after `timeout` seconds."""
    seen = b""

    def read_more():
        nonlocal seen
        if select.select([fd], [], [], 0.05)[0]:
            more = os.read(fd, 65536)
            if not more:
                raise AssertionError(f"the output ended; it was {seen!r}")
            seen += more

    wait_until(lambda: done(seen), read_more, lambda: f"output so far: {seen!r}", timeout)
    return seen


def read_exactly(fd, expected, timeout=TIMEOUT):
    """Reads from `fd` until all of `expected` (bytes) has come; fails if the output strays
    from it."""
    seen = read_until(fd, lambda seen: len(seen) >= len(expected) or not expected.startswith(seen),
                      timeout)
    if seen != expected:
        raise AssertionError(f"output {seen!r}\n  is not {expected!r}")


def key_wait_modes(local_modes):
    """Whether a terminal's local modes (termios c_lflag) are the key wait's: neither line
    input nor echo."""
    return not local_modes & (termios.ICANON | termios.ECHO)


def line_input_modes(local_modes):
    """Whether a terminal's local modes are the user's as the program found them: line input
    and echo."""
    return bool(local_modes & termios.ICANON) and bool(local_modes & termios.ECHO)


def split_by_mistake(output):
    """What breaks the terminal's `output`, or None: every escape sequence must be one the
    program writes, whole, and every character whole."""
    for piece in PROGRAM_SEQUENCES.split(output):
        if b"\x1b" in piece:
            return f"a sequence not the program's, or split: {piece[:40]!r}"
        try:
            piece.decode("utf-8")
        except UnicodeDecodeError as error:
            return f"a character split: {error}"
    return None


def wait_until(condition, between, failure, timeout=TIMEOUT):
    """Calls between() until condition() holds; after `timeout` seconds raises AssertionError
    with the text failure() gives."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(failure())
        between()

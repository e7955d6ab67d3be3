"""The program with its standard streams on pipes and files: exactly the dialogue's texts."""

import contextlib
import os
import select
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from dialogue import (CYCLE, STARSIGN, TIMEOUT, TITLE, data, environment, read_exactly,
                      read_until, run_piped, wait_until)
from processes import process_state


class Transcript(unittest.TestCase):
    def test_whole_output_matches_the_transcript_byte_for_byte(self):
        run = run_piped(data("session.input"))
        self.assertEqual(run.stdout, data("session.expected"))
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.returncode, 0)

    def test_the_same_dialogue_in_other_terminal_charsets(self):
        # Python's codecs stand in for the terminal; the locales come from the test set-up.
        for locale, codec in [("ru_RU.KOI8-R", "koi8_r"), ("ru_RU.CP1251", "cp1251")]:
            with self.subTest(locale=locale):
                typed = data("session.input").decode("utf-8").encode(codec)
                run = run_piped(typed, locale=locale)
                self.assertEqual(run.stdout.decode(codec), data("session.expected").decode("utf-8"))
                self.assertEqual(run.returncode, 0)

    def test_no_input_shows_one_title_and_prompt_and_ends_with_success(self):
        run = run_piped(b"")
        self.assertEqual(run.stdout, CYCLE.encode())
        self.assertEqual(run.returncode, 0)


class BytesThatAreNoKey(unittest.TestCase):
    KEY = "21март".encode()

    def assert_no_answer(self, typed, locale="C.UTF-8", codec="utf-8"):
        run = run_piped(typed + b"\n", locale=locale)
        self.assertEqual(run.stdout, (CYCLE * 2).encode(codec), typed)

    def test_invalid_or_unmappable_utf8_never_matches(self):
        cases = [
            self.KEY + b"\x80",            # stray continuation byte
            self.KEY[:-1],                 # cut inside the last letter
            b"\xc0\xb2\xc0\xb1" + self.KEY[2:],  # overlong digits
            b"\xef\xbb\xbf" + self.KEY,    # byte-order mark
            self.KEY + "\u0301".encode(),  # combining accent
            self.KEY + b"\x00",            # NUL is no white space
            self.KEY + "\u00a0".encode(),  # nor is the no-break space
        ]
        for typed in cases:
            with self.subTest(typed=typed):
                self.assert_no_answer(typed)

    def test_a_key_in_the_wrong_charset_never_matches(self):
        self.assert_no_answer("21март".encode("cp1251"))              # CP1251 in UTF-8
        self.assert_no_answer(self.KEY, "ru_RU.KOI8-R", "koi8_r")    # UTF-8 in KOI8-R
        self.assert_no_answer("21март".encode("cp1251") * 10)         # longer than any key


class Flushing(unittest.TestCase):
    def test_output_is_visible_before_the_program_waits_for_more_input(self):
        with subprocess.Popen([STARSIGN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              env=environment()) as process:
            process.stdin.write("21март\n".encode())
            process.stdin.flush()
            read_exactly(process.stdout.fileno(), (CYCLE + "Oven" + CYCLE).encode())
            process.stdin.close()
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)


class InputThatCannotBeRead(unittest.TestCase):
    """Whatever was answered before a read fails reaches the output before the message."""

    def run_on(self, stdin, **kwargs):
        return subprocess.run([STARSIGN], stdin=stdin, capture_output=True, env=environment(),
                              timeout=TIMEOUT, **kwargs)

    def assert_failed_after(self, run, output, reason):
        self.assertEqual(run.stdout, output.encode())
        self.assertEqual(run.stderr.decode(), f"starsign: cannot read input: {reason}\n")
        self.assertEqual(run.returncode, 1)

    def test_a_directory_gets_the_title_and_prompt_and_a_closed_descriptor_nothing(self):
        folder = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, folder)
        self.assert_failed_after(self.run_on(folder), CYCLE, "Is a directory")
        # The program is started with descriptor 0 closed: it fails before anything else.
        run = self.run_on(subprocess.DEVNULL, preexec_fn=lambda: os.close(0))
        self.assert_failed_after(run, "", "Bad file descriptor")

    def test_a_connection_reset_keeps_the_answers_to_what_was_read(self):
        ours, theirs = socket.socketpair()
        with ours, theirs:
            theirs.sendall(b"unread")  # closing with this unread resets the connection
            process = subprocess.Popen([STARSIGN], stdin=theirs, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=environment())
            theirs.close()
            ours.sendall("21март\n".encode())
            read_exactly(process.stdout.fileno(), (CYCLE + "Oven" + CYCLE).encode())
            ours.close()
            self.assertEqual(process.wait(timeout=TIMEOUT), 1)
            self.assertEqual(process.stdout.read(), b"")
            self.assertEqual(process.stderr.read().decode(),
                             "starsign: cannot read input: Connection reset by peer\n")
            process.stdout.close()
            process.stderr.close()


class OutputThatCannotBeWritten(unittest.TestCase):
    TOKENS = "21март\n".encode() * 100000

    def test_a_full_disk_ends_the_program_with_failure_and_a_message(self):
        with open("/dev/full", "wb") as full:
            run = subprocess.run([STARSIGN], input=self.TOKENS, stdout=full,
                                 stderr=subprocess.PIPE, env=environment(), timeout=TIMEOUT)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stderr.decode(), r"^starsign: cannot write output: .+\n$")

    def test_a_closed_pipe_ends_the_program_at_once(self):
        for sigpipe in [signal.SIG_DFL, signal.SIG_IGN]:
            with self.subTest(sigpipe=sigpipe):
                read_end, write_end = os.pipe()
                os.close(read_end)
                run = subprocess.run([STARSIGN], input=self.TOKENS, stdout=write_end,
                                     stderr=subprocess.PIPE, env=environment(), timeout=TIMEOUT,
                                     preexec_fn=lambda: signal.signal(signal.SIGPIPE, sigpipe))
                os.close(write_end)
                expected = -signal.SIGPIPE if sigpipe == signal.SIG_DFL else 1
                self.assertEqual(run.returncode, expected)


class Resources(unittest.TestCase):
    def peak_memory_kb(self, chunks):
        """The program's peak resident size once it has read `chunks` and waits for more."""
        process = subprocess.Popen([STARSIGN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=environment())
        def write_all():
            for chunk in chunks:
                process.stdin.write(chunk)
            process.stdin.flush()

        writer = threading.Thread(target=write_all)
        writer.start()
        # The second title is printed after the token is read, and shows once the program
        # blocks on the next read.
        read_until(process.stdout.fileno(), lambda seen: seen.count(TITLE.encode()) >= 2)
        writer.join()
        with open(f"/proc/{process.pid}/status") as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        process.stdin.close()
        process.stdout.read()
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        return peak

    def test_a_200_megabyte_token_takes_no_more_memory_than_a_short_one(self):
        short = self.peak_memory_kb(["21март\n".encode()])
        block = b"\xd0\xbc" * (1 << 19)  # 1 MiB of "м"
        huge = self.peak_memory_kb([block] * 200 + [b"\n"])
        self.assertLess(huge, short + 1024, "peak resident kilobytes")

    @staticmethod
    def peak_of_whole_run_kb(typed):
        """The program's peak resident size over a whole run on `typed`, its output dropped."""
        with tempfile.TemporaryFile() as source:
            source.write(typed)
            source.seek(0)
            process = subprocess.Popen([STARSIGN], stdin=source, stdout=subprocess.DEVNULL,
                                       env=environment())
            _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        return process.returncode, usage.ru_maxrss

    def test_a_long_dialogue_takes_no_more_memory_than_a_short_one(self):
        # Every date once, the month changing from one to the next, so that each of the runs
        # of texts the dialogue prints (an answer, the title, the prompt) comes again and
        # again, and is joined only the first time.
        months = ["январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август",
                  "сентябрь", "октябрь", "ноябрь", "декабрь"]
        dates = "".join(f"{day}{month}\n" for day in range(1, 32) for month in months).encode()
        short = self.peak_of_whole_run_kb(dates)
        long = self.peak_of_whole_run_kb(dates * 200)
        self.assertEqual((short[0], long[0]), (0, 0))
        self.assertLess(long[1], short[1] + 1024, "peak resident kilobytes")

    def test_writes_no_files(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([STARSIGN], input=data("session.input"), cwd=folder,
                           capture_output=True, env=environment(), timeout=TIMEOUT, check=True)
            self.assertEqual(os.listdir(folder), [])



class OutputInBlocks(unittest.TestCase):
    TOKENS = 20000

    def test_a_non_blocking_output_read_slowly_gets_every_byte_and_the_program_waits(self):
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)  # for the program too: the flag is the pipe's
        with tempfile.TemporaryFile() as typed:
            typed.write("21март\n".encode() * 2000)
            typed.seek(0)
            process = subprocess.Popen([STARSIGN], stdin=typed, stdout=write_end,
                                       env=environment())
        os.close(write_end)
        output = b""
        started = time.monotonic()
        with os.fdopen(read_end, "rb", buffering=0) as reader:
            while more := reader.read(32768):
                output += more
                time.sleep(0.05)  # the program finds the pipe full again and again
        reading = time.monotonic() - started
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(process.returncode, 0)
        self.assertEqual(output, ((CYCLE + "Oven") * 2000 + CYCLE).encode())
        self.assertLess(usage.ru_utime + usage.ru_stime, reading / 2,
                        "processor seconds: it spins rather than waits for the reader")

    def test_help_onto_a_full_non_blocking_pipe_waits_for_room_rather_than_retrying(self):
        expected = subprocess.run([STARSIGN, "--help"], capture_output=True, env=environment(),
                                  timeout=TIMEOUT, check=True).stdout
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        filler = 0
        with contextlib.suppress(BlockingIOError):
            while True:
                filler += os.write(write_end, b"-" * 4096)
        process = subprocess.Popen([STARSIGN, "--help"], stdout=write_end, env=environment())
        os.close(write_end)
        self.addCleanup(process.kill)

        def asleep_after_a_write():
            with open(f"/proc/{process.pid}/io") as io:
                calls = dict(line.split(": ") for line in io)
            return int(calls["syscw"]) > 0 and process_state(process.pid) == "S"

        wait_until(asleep_after_a_write, lambda: time.sleep(0.001),
                   lambda: "it never slept on the full pipe: it retries the write at once")
        with os.fdopen(read_end, "rb") as reader:
            output = reader.read()
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(output, b"-" * filler + expected)

    def test_on_a_blocking_pipe_output_leaves_in_128_kib_blocks(self):
        with subprocess.Popen([STARSIGN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              env=environment()) as process:
            writer = threading.Thread(
                target=lambda: (process.stdin.write("21март\n".encode() * self.TOKENS),
                                process.stdin.flush()))
            writer.start()
            # Every cycle shows once the program waits for more input.
            output = read_until(process.stdout.fileno(),
                                lambda seen: seen.count(TITLE.encode()) > self.TOKENS)
            writer.join()
            with open(f"/proc/{process.pid}/io") as io:
                calls = {key: int(value) for key, value in (line.split(": ") for line in io)}
            process.stdin.close()
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        # A block at most per 128 KiB, and one more at each read, which writes out the rest.
        self.assertLessEqual(calls["syscw"], len(output) // 131072 + calls["syscr"] + 1)


class ClosedStandardStreams(unittest.TestCase):
    def test_a_closed_standard_output_is_reported_as_closed(self):
        # The descriptors the program opens itself must not take the closed one's place.
        run = subprocess.run([STARSIGN], input=b"", stderr=subprocess.PIPE, env=environment(),
                             timeout=TIMEOUT, preexec_fn=lambda: os.close(1))
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"starsign: cannot write output: Bad file descriptor\n")

    def test_with_standard_error_closed_the_dialogue_runs_as_ever(self):
        run = subprocess.run([STARSIGN], input=data("session.input"), stdout=subprocess.PIPE,
                             env=environment(), timeout=TIMEOUT, preexec_fn=lambda: os.close(2))
        self.assertEqual(run.stdout, data("session.expected"))
        self.assertEqual(run.returncode, 0)


class PurePipeline(unittest.TestCase):
    @staticmethod
    def end_group(group):
        try:
            os.killpg(group, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def test_a_pipeline_job_stops_continues_and_ends_by_the_signals_sent_to_its_group(self):
        """`cat fifo | starsign | cat` as a shell runs it: one process group of its own."""
        answered = (CYCLE + "Oven" + CYCLE).encode()
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "typed")
            os.mkfifo(fifo)
            feeder = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE, process_group=0)
            group = feeder.pid
            program = subprocess.Popen([STARSIGN], stdin=feeder.stdout, stdout=subprocess.PIPE,
                                       env=environment(), process_group=group)
            reader = subprocess.Popen(["cat"], stdin=program.stdout, stdout=subprocess.PIPE,
                                      process_group=group)
            feeder.stdout.close()
            program.stdout.close()
            self.addCleanup(lambda: [p.wait(timeout=TIMEOUT) for p in (feeder, program, reader)])
            self.addCleanup(self.end_group, group)
            output = reader.stdout.fileno()
            with open(fifo, "wb", buffering=0) as typed:
                typed.write("21март\n".encode())
                read_exactly(output, answered)

                os.killpg(group, signal.SIGTSTP)
                wait_until(lambda: process_state(program.pid) == "T", lambda: time.sleep(0.01),
                           lambda: f"not stopped: {process_state(program.pid)}")
                typed.write("22март\n".encode())
                # Stopped, it answers nothing until the continue.
                self.assertEqual(select.select([output], [], [], 0.3)[0], [])
                os.killpg(group, signal.SIGCONT)
                read_exactly(output, ("Oven" + CYCLE).encode())

                os.killpg(group, signal.SIGTERM)
                self.assertEqual(program.wait(timeout=TIMEOUT), -signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()

"""The Windows executable under Wine: through pipes, and in a console window in tmux.

Wine needs a prefix (a Windows folder tree of its own); one is made for this module in a
temporary folder and removed after it.
"""

import contextlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from dialogue import CYCLE, STARSIGN, data, environment, read_exactly
from help_layout import check_help_layout
from tmux_window import PROMPT_ROW, RED_ON_AQUA, TITLE_ROW, Window

WINE = os.environ.get("WINE", "wine")
CONSOLE_PROBE = os.environ.get("CONSOLE_PROBE", "")
LOGGING_SHELL = os.environ.get("LOGGING_SHELL", "")
WINE_TIMEOUT = 60  # seconds; Wine starts slowly on a busy machine
PREFIX_TIMEOUT = 300  # seconds; the first wineboot makes a whole Windows tree
prefix = None


def setUpModule():
    global prefix
    prefix = tempfile.mkdtemp(prefix="starsign-wine-")
    subprocess.run([WINE, "wineboot", "--init"], env=wine_environment(), check=True,
                   capture_output=True, timeout=PREFIX_TIMEOUT)


def tearDownModule():
    subprocess.run(["wineserver", "-k"], env=wine_environment(), capture_output=True)
    shutil.rmtree(prefix, ignore_errors=True)


def wine_environment(locale="C.UTF-8", **extra):
    # Wine passes Cyrillic to and from a terminal only in a UTF-8 locale. The locale also
    # gives Windows' display language: Russian under ru_RU.UTF-8, English under C.UTF-8.
    return environment(locale, WINEPREFIX=prefix, WINEDEBUG="-all", **extra)


@contextlib.contextmanager
def mounted(test, *options):
    """A folder with a file system mounted by `options` (mount(8)'s), or the test skipped
    where mounting is not allowed."""
    folder = tempfile.mkdtemp(prefix="starsign-mount-")
    test.addCleanup(os.rmdir, folder)
    mount = subprocess.run(["mount", *options, folder], capture_output=True)
    if mount.returncode != 0:
        test.skipTest(f"cannot mount here: {mount.stderr.decode().strip()}")
    try:
        yield folder
    finally:
        # Lazily: wineserver may still hold the folder for a moment after the program ends.
        subprocess.run(["umount", "--lazy", folder], check=True)


def small_disk(test):
    return mounted(test, "-t", "tmpfs", "-o", "size=64k", "tmpfs")


def windows_path(path):
    """A Unix path as Wine names it: Wine's drive Z: is the Unix root."""
    return "Z:" + path.replace("/", "\\")


@contextlib.contextmanager
def user_environment_variable(name, value):
    """`name` set to `value` in HKCU\\Environment, for the programs started meanwhile: Wine
    takes the Windows environment from there, not from the Unix one, ComSpec too."""
    key = "HKCU\\Environment"
    subprocess.run([WINE, "reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"],
                   env=wine_environment(), check=True, capture_output=True, timeout=WINE_TIMEOUT)
    try:
        yield
    finally:
        subprocess.run([WINE, "reg", "delete", key, "/v", name, "/f"], env=wine_environment(),
                       check=True, capture_output=True, timeout=WINE_TIMEOUT)


def windows_text(text):
    """`text` as the Windows program writes it: CP1251, with CR LF line breaks."""
    return text.replace("\n", "\r\n").encode("cp1251")


class Piped(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def start(self, stdout=subprocess.PIPE, locale="C.UTF-8"):
        return subprocess.Popen([WINE, STARSIGN], stdin=subprocess.PIPE, stdout=stdout,
                                stderr=subprocess.PIPE, cwd=self.folder,
                                env=wine_environment(locale))

    def run_with(self, *arguments, locale="C.UTF-8"):
        return subprocess.run([WINE, STARSIGN, *arguments], input=b"", capture_output=True,
                              cwd=self.folder, env=wine_environment(locale),
                              timeout=WINE_TIMEOUT)

    def test_help_and_version_are_cp1251_text_in_the_display_language_when_redirected(self):
        cases = [
            ("C.UTF-8", "Usage: starsign [OPTION]...\n",
             "      --version   display the version and the licence, and exit\n"),
            ("ru_RU.UTF-8", "Использование: starsign [КЛЮЧ]...\n",
             "      --version   показать версию и лицензию и выйти\n"),
        ]
        for locale, usage, last_line in cases:
            for arguments in [["--help"], ["/?"], ["-h"], ["-?"], ["x", "--help"]]:
                with self.subTest(locale=locale, arguments=arguments):
                    run = self.run_with(*arguments, locale=locale)
                    self.assertEqual(run.returncode, 0)
                    self.assertTrue(run.stdout.startswith(windows_text(usage)), run.stdout)
                    self.assertTrue(run.stdout.endswith(windows_text(last_line)), run.stdout)
                    self.assertNotIn(b"man starsign", run.stdout, "Windows has no man")
                    # The usage, the dialogue, the options.
                    check_help_layout(self, run.stdout.decode("cp1251").replace("\r\n", "\n"),
                                      3, locale.startswith("ru"))
        run = self.run_with("--version")
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith(
            f"starsign {os.environ['STARSIGN_VERSION']}\r\n".encode()))

    def test_an_argument_that_is_no_option_is_refused_in_the_display_language(self):
        cases = [
            ("C.UTF-8", "starsign: invalid option -- 'x'\n"
             "Try 'starsign --help' for more information.\n"),
            ("ru_RU.UTF-8", "starsign: неверный ключ — «x»\n"
             "Подробнее — по команде «starsign --help».\n"),
        ]
        for locale, message in cases:
            with self.subTest(locale=locale):
                run = self.run_with("-x", locale=locale)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr, windows_text(message))

    def test_an_option_is_refused_as_typed_and_a_word_that_begins_with_a_slash_is_one(self):
        # The arguments as typed, Cyrillic too, not as the ANSI code page can hold them; a
        # word that begins with "/" is a Windows option, "/?" the only one known.
        english_hint = "Try 'starsign --help' for more information.\n"
        russian_hint = "Подробнее — по команде «starsign --help».\n"
        cases = [
            ("C.UTF-8", ["--ключ"], "starsign: unrecognized option '--ключ'\n" + english_hint),
            ("ru_RU.UTF-8", ["--ключ"], "starsign: нераспознанный ключ «--ключ»\n" + russian_hint),
            ("C.UTF-8", ["-ключ"], "starsign: invalid option -- 'к'\n" + english_hint),
            ("C.UTF-8", ["/h"], "starsign: unrecognized option '/h'\n" + english_hint),
            ("C.UTF-8", ["x", "/help"], "starsign: unrecognized option '/help'\n" + english_hint),
            ("C.UTF-8", ["/version", "--help"],
             "starsign: unrecognized option '/version'\n" + english_hint),
            ("C.UTF-8", ["/?x"], "starsign: unrecognized option '/?x'\n" + english_hint),
            ("ru_RU.UTF-8", ["/справка"], "starsign: нераспознанный ключ «/справка»\n" + russian_hint),
        ]
        for locale, arguments, message in cases:
            with self.subTest(locale=locale, arguments=arguments):
                run = self.run_with(*arguments, locale=locale)
                self.assertEqual(run.stderr, windows_text(message))
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.returncode, 2)
        # Operands, a lone "-" and whatever follows "--" are no options: the dialogue runs.
        run = self.run_with("x", "-", "C:\\x", "--", "/h", "-x")
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, windows_text(CYCLE), b""))

    def test_a_failed_read_names_the_reason_windows_gives(self):
        # Standard input is the writing end of a pipe: the first read fails.
        cases = [
            ("C.UTF-8", r"^starsign: cannot read input: [A-Z][^\r\n]*\r\n$"),
            ("ru_RU.UTF-8", r"^starsign: не удаётся прочитать ввод: [А-Я][^\r\n]*\r\n$"),
        ]
        for locale, message in cases:
            with self.subTest(locale=locale):
                read_end, write_end = os.pipe()
                self.addCleanup(os.close, read_end)
                run = subprocess.run([WINE, STARSIGN], stdin=write_end, capture_output=True,
                                     cwd=self.folder, env=wine_environment(locale),
                                     timeout=WINE_TIMEOUT)
                os.close(write_end)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout, windows_text(CYCLE))
                self.assertRegex(run.stderr.decode("cp1251"), message)

    def test_no_byte_is_special_in_piped_input(self):
        # 0x1A (Ctrl+Z) ends a file only for a console's text mode; in a pipe it is a token
        # byte like any other, and carriage returns are white space.
        cases = [
            ("21март \x1a 22июнь\r\n22июнь\n",
             CYCLE + "Oven" + CYCLE + CYCLE + "Вы Рак" + CYCLE + "Вы Рак" + CYCLE),
            ("21март\x1a22июнь\n", CYCLE + CYCLE),
        ]
        for typed, expected in cases:
            with self.subTest(typed=typed):
                run = self.start()
                stdout, stderr = run.communicate(typed.encode("cp1251"), timeout=WINE_TIMEOUT)
                self.assertEqual(stdout, windows_text(expected))
                self.assertEqual(stderr, b"")
                self.assertEqual(run.returncode, 0)

    def test_a_failed_write_names_the_reason_windows_gives(self):
        dates = "21март\n".encode("cp1251") * 100000
        read_end, write_end = os.pipe()
        os.close(read_end)
        run = self.start(stdout=write_end)
        os.close(write_end)
        _, stderr = run.communicate(dates, timeout=WINE_TIMEOUT)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(stderr.decode(), r"^starsign: cannot write output: .*[Pp]ipe.*\r\n$")
        # In Russian, Windows' reason too.
        read_end, write_end = os.pipe()
        os.close(read_end)
        run = self.start(stdout=write_end, locale="ru_RU.UTF-8")
        os.close(write_end)
        _, stderr = run.communicate(dates, timeout=WINE_TIMEOUT)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(stderr.decode("cp1251"),
                         r"^starsign: не удаётся записать вывод: [А-Яа-я][^\n]*\r\n$")

        with small_disk(self) as disk, open(os.path.join(disk, "out"), "wb") as full:
            run = self.start(stdout=full)
            _, stderr = run.communicate(dates, timeout=WINE_TIMEOUT)
            self.assertGreater(os.path.getsize(os.path.join(disk, "out")), 0, "filled part-way")
        self.assertEqual(run.returncode, 1)
        # Windows says "There is not enough space on the disk", Wine "Disk full".
        self.assertRegex(stderr.decode(),
                         r"^starsign: cannot write output: (Disk full|.*not enough space.*)\r\n$")

    def test_whole_output_matches_the_transcript_and_writes_no_file(self):
        run = self.start()
        stdout, stderr = run.communicate(data("session.input").decode("utf-8").encode("cp1251"),
                                         timeout=WINE_TIMEOUT)
        self.assertEqual(stdout, windows_text(data("session.expected").decode("utf-8")))
        self.assertEqual(stderr, b"")
        self.assertEqual(run.returncode, 0)
        self.assertEqual(os.listdir(self.folder), [], "no file 'void' or any other")

    def test_an_open_pipe_is_read_on_at_once_and_loses_no_byte(self):
        # A key wait on a pipe would block here, or eat the "2" that starts the second date.
        run = self.start()
        self.addCleanup(run.kill)
        run.stdin.write("21март\n".encode("cp1251"))
        run.stdin.flush()
        read_exactly(run.stdout.fileno(), windows_text(CYCLE + "Oven" + CYCLE), WINE_TIMEOUT)
        run.stdin.write("22июнь\n".encode("cp1251"))
        run.stdin.close()
        read_exactly(run.stdout.fileno(), windows_text("Вы Рак" + CYCLE), WINE_TIMEOUT)
        self.assertEqual(run.wait(WINE_TIMEOUT), 0)


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class ConsoleWindow(unittest.TestCase):
    def open_window(self, redirect="", locale="C.UTF-8", **extra):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = os.path.join(folder.name, "work")  # the program's, tmux's socket apart
        os.mkdir(self.folder)
        window = Window(folder.name, f"{WINE} {STARSIGN} {redirect}",
                        wine_environment(locale, TERM="xterm", **extra), timeout=WINE_TIMEOUT,
                        cwd=self.folder)
        self.addCleanup(window.close)
        return window

    def test_start_screen_answer_silent_key_wait_and_next_cycle(self):
        w = self.open_window()
        w.wait_for_row(1, PROMPT_ROW)
        rows = w.rows()
        self.assertEqual(rows[0], TITLE_ROW)
        self.assertEqual("".join(rows[2:]), "", "nothing but the title and the prompt")
        self.assertTrue(w.rows(colours=True)[0].startswith(RED_ON_AQUA))

        w.type("21март")
        w.press("Enter")
        w.wait_for_row(3, "Oven")
        self.assertEqual(w.rows()[2], "21март")
        waiting = w.rows()
        time.sleep(1)
        self.assertEqual(w.rows(), waiting, "the key wait shows nothing and goes on waiting")

        w.press("Space")
        w.wait_for_row(4, PROMPT_ROW)
        rows = w.rows()
        self.assertEqual(rows[3], "Oven" + TITLE_ROW)
        self.assertEqual("".join(rows[5:]), "")
        self.assertEqual(os.listdir(self.folder), [], "the key wait leaves no file behind")

    def test_the_key_wait_works_in_a_folder_that_cannot_be_written(self):
        source = tempfile.TemporaryDirectory()
        self.addCleanup(source.cleanup)
        with mounted(self, "--bind", "-o", "ro", source.name) as folder:
            window = Window(source.name, f"{WINE} {STARSIGN}", wine_environment(TERM="xterm"),
                            timeout=WINE_TIMEOUT, cwd=folder)
            try:
                window.wait_for_row(1, PROMPT_ROW)
                window.type("21март")
                window.press("Enter")
                window.wait_for_row(3, "Oven")
                waiting = window.rows()
                time.sleep(1)
                self.assertEqual(window.rows(), waiting, "no message, and the wait goes on")
                window.press("Space")
                window.wait_for_row(4, PROMPT_ROW)
                self.assertEqual(window.rows()[3], "Oven" + TITLE_ROW)
            finally:
                window.close()

    def test_help_on_the_console_is_cyrillic_and_touches_nothing(self):
        w = self.open_window("--help; sleep 60", locale="ru_RU.UTF-8")
        w.wait_for_row(0, "Использование: starsign [КЛЮЧ]...")
        self.assertNotIn("106m", "".join(w.rows(colours=True)), "no colours")
        self.assertFalse(any(row.startswith(TITLE_ROW.strip()) for row in w.rows()))

    def test_a_line_typed_ahead_is_read_whole_and_skips_the_key_wait(self):
        # Both lines reach the console's queue before the first answer is shown: the key wait
        # must not take the "2" of the second, and the wait after it must still wait.
        w = self.open_window()
        w.wait_for_row(1, PROMPT_ROW)
        w.type("21март\r22июнь\r")
        w.wait_for_row(6, "Вы Рак")
        rows = w.rows()
        self.assertEqual(rows[2:6], ["21март", "Oven" + TITLE_ROW, PROMPT_ROW, "22июнь"])
        time.sleep(1)
        self.assertEqual(w.rows(), rows, "the key wait after the second answer goes on waiting")
        w.press("Space")
        w.wait_for_row(7, PROMPT_ROW)

    def test_keys_waiting_end_one_key_wait_each(self):
        # A key pressed ahead ends one wait, whether it was waiting when the wait began or
        # came during it; only a whole line ahead skips the wait, and then it is read whole.
        T = TITLE_ROW
        cases = [
            # typed, then keys pressed at once, and the rows shown from row 2 on while the
            # key wait after the last of them goes on waiting
            ("21март 22июнь 23июль 24август\r", ["Space", "Space"],
             ["21март 22июнь 23июль 24август", "Oven" + T, PROMPT_ROW, "Вы Рак" + T, PROMPT_ROW,
              "Вы Лев"]),
            ("21март 22июнь 23июль\r  ", [],
             ["21март 22июнь 23июль", "Oven" + T, PROMPT_ROW, "Вы Рак" + T, PROMPT_ROW,
              "Вы Лев"]),
            ("21март 22июнь\r\r", [],
             ["21март 22июнь", "Oven" + T, PROMPT_ROW, "Вы Рак"]),
            ("21март 22июнь\r 23июль\r", [],
             ["21март 22июнь", "Oven" + T, PROMPT_ROW, "Вы Рак" + T, PROMPT_ROW, " 23июль",
              "Вы Лев"]),
        ]
        for typed, keys, shown in cases:
            with self.subTest(typed=typed, keys=keys):
                w = self.open_window()
                w.wait_for_row(1, PROMPT_ROW)
                w.type(typed)
                if keys:
                    w.wait_for_row(3, "Oven")
                    w.press(*keys)
                w.wait_for_row(1 + len(shown), shown[-1])
                time.sleep(1)
                rows = w.rows()
                self.assertEqual(rows[2:2 + len(shown)], shown)
                self.assertEqual("".join(rows[2 + len(shown):]), "", "the key wait goes on")
                w.close()

    def test_no_command_is_run_and_the_window_is_still_cleared_painted_and_waited_on(self):
        # The user's ComSpec, AutoRun and the current folder's programs have no part in it.
        log = os.path.join(tempfile.mkdtemp(prefix="starsign-commands-"), "commands.log")
        self.addCleanup(shutil.rmtree, os.path.dirname(log))

        def commands_run():
            if not os.path.exists(log):
                return []
            with open(log) as f:
                return f.read().splitlines()

        # Lines already in the console's buffer, more than the dialogue overwrites, from cmd
        # that then starts the program in the same console.
        earlier = "&".join(f"echo {line}" for line in range(1, 6))
        with user_environment_variable("ComSpec", windows_path(LOGGING_SHELL)):
            folder = tempfile.TemporaryDirectory()
            self.addCleanup(folder.cleanup)
            w = Window(folder.name, f'{WINE} cmd /c "{earlier}&{windows_path(STARSIGN)}"',
                       wine_environment(TERM="xterm", COMMAND_LOG=windows_path(log)),
                       timeout=WINE_TIMEOUT)
            self.addCleanup(w.close)
            w.wait_for(lambda: PROMPT_ROW in w.rows(), "the prompt")
            self.assertEqual(commands_run(), [])
            rows = w.rows()
            self.assertEqual(rows[:2], [TITLE_ROW, PROMPT_ROW])
            self.assertEqual("".join(rows[2:]), "", "the earlier text cleared away")
            self.assertTrue(w.rows(colours=True)[0].startswith(RED_ON_AQUA))
            w.type("21март")
            w.press("Enter")
            w.wait_for_row(3, "Oven")
            time.sleep(1)
            self.assertEqual(w.rows()[3:5], ["Oven", ""], "the key wait goes on waiting")
            w.press("Space")
            w.wait_for_row(4, PROMPT_ROW)
        self.assertEqual(commands_run(), [])

    def test_output_to_a_file_holds_only_the_dialogue(self):
        w = self.open_window("> dialogue.txt")
        path = os.path.join(self.folder, "dialogue.txt")

        def written():
            with open(path, "rb") as f:
                return f.read()

        w.wait_for(lambda: os.path.exists(path) and written() == windows_text(CYCLE),
                   "the first cycle in the file")
        w.type("21март")
        w.press("Enter")
        w.wait_for(lambda: written() == windows_text(CYCLE + "Oven"), "the answer in the file")
        w.press("Space")
        w.wait_for(lambda: written() == windows_text(CYCLE + "Oven" + CYCLE), "the next cycle")


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
@unittest.skipUnless(CONSOLE_PROBE, "needs the console probe (CONSOLE_PROBE)")
class ConsoleLeftAsFound(unittest.TestCase):
    """The console's code pages and text attribute after the program, on each way out that
    Wine can drive, and whether the whole screen buffer was painted (its last cell). The
    probe sets code pages 850 and 852 and yellow on blue first.

    Not driven here: Ctrl+Z then Enter (Wine's terminal console drops the Ctrl+Z; an empty
    pipe ends the input instead, the same way out), Ctrl+Break (Wine's GenerateConsoleCtrlEvent
    fails, and the key sends no control event) and closing the window (the console ends with
    it: nothing is left to ask)."""

    AS_FOUND = "after: input 850 output 852 attribute 1E "
    PAINTED = "last cell B4 "  # what is on the screen is not repainted

    def run_probe(self, way, *keys):
        """The screen's text once the program has ended and the probe reported."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        w = Window(folder.name, f"{WINE} {CONSOLE_PROBE} {way} {STARSIGN}; sleep 600",
                   wine_environment(TERM="xterm"), timeout=WINE_TIMEOUT)
        self.addCleanup(w.close)
        for row, key in keys:
            w.wait_for(lambda: row in w.rows(), f"{row!r} on the screen")
            w.press(key)

        def screen():
            return "\n".join(row for row in w.rows() if row)

        # The full stop ends the report: the line is whole.
        w.wait_for(lambda: re.search(r"after: .* exit [0-9A-F]+\.$", screen()),
                   "the probe's report")
        return screen().removesuffix(".")

    def test_the_console_is_left_as_found(self):
        cases = [
            # way, keys pressed (each once the row before it is on the screen), status
            ("no-input", [], "0"),
            ("typed", [(PROMPT_ROW, "C-c")], None),  # Wine's status for Ctrl+C, not Windows'
            ("typed", [(PROMPT_ROW, "21март"), (PROMPT_ROW, "Enter"), ("Oven", "C-c")], None),
        ]
        for way, keys, status in cases:
            with self.subTest(way=way, keys=keys):
                screen = self.run_probe(way, *keys)
                report = screen[screen.index("after: "):]
                self.assertTrue(report.startswith(self.AS_FOUND + self.PAINTED + "exit "), report)
                if status is not None:
                    self.assertEqual(report, self.AS_FOUND + self.PAINTED + "exit " + status)
                self.assertNotIn("starsign:", screen)

    def test_an_error_is_told_and_the_console_left_as_found(self):
        cases = [
            # way, message, the last cell (the output a pipe: it keeps the new console's 07)
            ("broken-pipe", "starsign: cannot write output: Pipe closed", "last cell 07 "),
            ("unreadable", "starsign: cannot read input: Access denied", self.PAINTED),
        ]
        for way, message, last_cell in cases:
            with self.subTest(way=way):
                screen = self.run_probe(way)
                self.assertEqual(screen.split("\n")[-2:],
                                 [message, self.AS_FOUND + last_cell + "exit 1"])


if __name__ == "__main__":
    unittest.main()

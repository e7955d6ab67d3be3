"""The program's own messages and its options: the help, the licence and the errors, in the
language that LC_MESSAGES and LANGUAGE choose and in the terminal's charset; the options
taken in order until a double dash, leaving a terminal alone; refused options as GNU
programs give them."""

import glob
import os
import subprocess
import tempfile
import unittest

from dialogue import CYCLE, STARSIGN, TIMEOUT, environment
from help_layout import check_help_layout
from pty_session import PtySession

ENGLISH_USAGE = "Usage: starsign [OPTION]...\n"
RUSSIAN_USAGE = "Использование: starsign [КЛЮЧ]...\n"
TRY_ENGLISH = "Try 'starsign --help' for more information.\n"
TRY_RUSSIAN = "Подробнее — по команде «starsign --help».\n"
# The C library's own reason, in Russian where its translations are installed.
LIBC_IN_RUSSIAN = os.path.exists("/usr/share/locale/ru/LC_MESSAGES/libc.mo")
FULL_DISK_RUSSIAN = ("На устройстве не осталось свободного места" if LIBC_IN_RUSSIAN
                     else "No space left on device")

# Locale, charset, whether the messages are Russian.
LOCALES = [
    ("C", "ascii", False),
    ("C.UTF-8", "utf-8", False),
    ("en_US.UTF-8", "utf-8", False),
    ("ru_RU.UTF-8", "utf-8", True),
    ("ru_RU.KOI8-R", "koi8_r", True),
    ("ru_RU.CP1251", "cp1251", True),
]


def run(*arguments, env, stdout=subprocess.PIPE, stdin=b""):
    return subprocess.run([STARSIGN, *arguments], input=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, env=env, timeout=TIMEOUT)


def on_a_full_disk(*arguments, env):
    with open("/dev/full", "wb") as full:
        return run(*arguments, env=env, stdout=full)


def expected_text(text, codec):
    """`text` as glibc converts it for a charset that lacks some of its characters."""
    if codec == "koi8_r":
        text = text.replace("—", "--").replace("«", "<<").replace("»", ">>")
    return text.encode(codec)


class InEachLocale(unittest.TestCase):
    def test_help_is_english_or_russian_in_the_locales_charset(self):
        for locale, codec, russian in LOCALES:
            with self.subTest(locale=locale):
                result = run("--help", env=environment(locale))
                self.assertEqual(result.returncode, 0)
                text = result.stdout.decode(codec)  # strict: any stray byte fails
                self.assertTrue(text.startswith(RUSSIAN_USAGE if russian else ENGLISH_USAGE),
                                text)
                if russian:
                    self.assertIn(expected_text("слово — дата", codec), result.stdout)
                else:
                    result.stdout.decode("ascii")

    def test_help_is_whole_in_each_locale(self):
        # The usage, the dialogue, the options, where to read more.
        for locale, codec, russian in LOCALES:
            with self.subTest(locale=locale):
                result = run("--help", env=environment(locale))
                check_help_layout(self, result.stdout.decode(codec), 4, russian)

    def test_an_error_is_english_or_russian_in_the_locales_charset(self):
        for locale, codec, russian in LOCALES:
            with self.subTest(locale=locale):
                result = on_a_full_disk("--version", env=environment(locale))
                self.assertEqual(result.returncode, 1)
                expected = (f"starsign: не удаётся записать вывод: {FULL_DISK_RUSSIAN}\n"
                            if russian else
                            "starsign: cannot write output: No space left on device\n")
                self.assertEqual(result.stderr, expected_text(expected, codec))

    def test_no_cp1251_byte_reaches_a_utf8_terminal(self):
        for arguments in [["--help"], ["--version"], ["-x"], ["--nothing"]]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, env=environment("ru_RU.UTF-8"))
                text = (result.stdout + result.stderr).decode("utf-8")
                self.assertRegex(text, "[а-я]")

    def test_the_dialogue_is_the_same_in_every_language(self):
        for locale, codec, _ in LOCALES[1:]:
            with self.subTest(locale=locale):
                result = run(env=environment(locale), stdin="21март\n".encode(codec))
                self.assertEqual(result.stdout, (CYCLE + "Oven" + CYCLE).encode(codec))


class ChosenLanguage(unittest.TestCase):
    def first_line(self, **variables):
        env = environment()
        del env["LC_ALL"]
        env.update(variables)
        result = run("--help", env=env)
        self.assertEqual(result.returncode, 0)
        return result.stdout.decode().splitlines(keepends=True)[0]

    def test_lc_messages_and_language_choose_the_language(self):
        cases = [
            ({"LC_MESSAGES": "ru_RU.UTF-8", "LC_CTYPE": "en_US.UTF-8"}, RUSSIAN_USAGE),
            # In UTF-8, as the dialogue is shown when the charset is plain ASCII.
            ({"LC_MESSAGES": "ru_RU.UTF-8", "LC_CTYPE": "C"}, RUSSIAN_USAGE),
            ({"LANG": "ru_RU.UTF-8", "LC_MESSAGES": "en_US.UTF-8"}, ENGLISH_USAGE),
            ({"LANG": "en_US.UTF-8", "LANGUAGE": "ru"}, RUSSIAN_USAGE),
            ({"LANG": "ru_RU.UTF-8", "LANGUAGE": "de:en"}, ENGLISH_USAGE),
            ({"LANG": "ru_RU.UTF-8", "LANGUAGE": ""}, RUSSIAN_USAGE),
            ({"LANG": "ru_RU.UTF-8", "LC_ALL": ""}, RUSSIAN_USAGE),
        ]
        for variables, usage in cases:
            with self.subTest(variables=variables):
                self.assertEqual(self.first_line(**variables), usage)

    def test_a_locale_that_is_not_installed_gives_english(self):
        self.assertEqual(self.first_line(LANG="ru_XX.UTF-8"), ENGLISH_USAGE)


class RefusedOptions(unittest.TestCase):
    def test_an_argument_that_is_no_option_ends_the_program_with_status_2(self):
        cases = [
            (["-x"], "starsign: invalid option -- 'x'\n"),
            (["-xh"], "starsign: invalid option -- 'x'\n"),
            (["--colour"], "starsign: unrecognized option '--colour'\n"),
            (["--helpme"], "starsign: unrecognized option '--helpme'\n"),
            (["---"], "starsign: unrecognized option '---'\n"),
            (["--help=all"], "starsign: option '--help' doesn't allow an argument\n"),
            (["--vers=1"], "starsign: option '--version' doesn't allow an argument\n"),
            (["21март", "--bad", "--help"], "starsign: unrecognized option '--bad'\n"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments, env=environment(), stdin="21март\n".encode())
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"", "the dialogue does not start")
                self.assertEqual(result.stderr.decode(), message + TRY_ENGLISH)

    def test_short_and_shortened_options_are_answered(self):
        for arguments, start in [(["-h"], ENGLISH_USAGE), (["-hx"], ENGLISH_USAGE),
                                 (["--h"], ENGLISH_USAGE), (["--v"], "starsign "),
                                 (["--versio"], "starsign ")]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, env=environment())
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.decode().startswith(start))

    def test_the_refusal_is_translated(self):
        result = run("--colour", env=environment("ru_RU.UTF-8"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(),
                         "starsign: нераспознанный ключ «--colour»\n" + TRY_RUSSIAN)


class Options(unittest.TestCase):
    """Help, version and the order of the arguments, with the streams on pipes."""

    def run_with(self, *arguments, locale="C.UTF-8", **kwargs):
        return subprocess.run([STARSIGN, *arguments], input=b"", capture_output=True,
                              env=environment(locale), timeout=TIMEOUT, **kwargs)

    def test_help_and_version_answer_in_the_users_language_and_charset_and_exit(self):
        cases = [
            ("C.UTF-8", "utf-8", "Usage: starsign [OPTION]...\n",
             "      --version  display the version and the licence, and exit\n",
             "Full documentation: man starsign\n"),
            ("ru_RU.KOI8-R", "koi8_r", "Использование: starsign [КЛЮЧ]...\n",
             "      --version  показать версию и лицензию и выйти\n", "Подробнее: man starsign\n"),
        ]
        for locale, codec, usage, version_line, last_line in cases:
            with self.subTest(locale=locale):
                run = self.run_with("--help", locale=locale)
                self.assertEqual(run.returncode, 0)
                text = run.stdout.decode(codec)
                self.assertTrue(text.startswith(usage), text)
                self.assertIn(version_line, text)
                self.assertTrue(text.endswith(last_line), text)
                self.assertNotIn(CYCLE, text)

                run = self.run_with("--version", locale=locale)
                self.assertEqual(run.returncode, 0)
                lines = run.stdout.decode(codec).splitlines()
                self.assertEqual(lines[0], f"starsign {os.environ['STARSIGN_VERSION']}")
                self.assertEqual(lines[1], "Copyright (C) 2026 The starsign authors")
                self.assertIn("MIT", lines[2])

    def test_options_are_taken_in_order_until_a_double_dash(self):
        self.assertTrue(self.run_with("x", "--version", "--help").stdout.startswith(b"starsign "))
        self.assertTrue(self.run_with("21март", "-h", "--").stdout.startswith(b"Usage: "))
        for arguments in [["--", "--help"], ["-", "21март"], ["x", "--", "-x"]]:
            with self.subTest(arguments=arguments):
                run = subprocess.run([STARSIGN, *arguments], input="21март\n".encode(),
                                     capture_output=True, env=environment(), timeout=TIMEOUT)
                self.assertEqual(run.stdout, (CYCLE + "Oven" + CYCLE).encode())
                self.assertEqual(run.returncode, 0)

    def test_an_answer_that_cannot_be_written_fails(self):
        with open("/dev/full", "wb") as full:
            run = subprocess.run([STARSIGN, "--help"], stdout=full, stderr=subprocess.PIPE,
                                 env=environment(), timeout=TIMEOUT)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"starsign: cannot write output: No space left on device\n")


class OptionsOnATerminal(unittest.TestCase):
    def test_options_and_refused_options_leave_the_terminal_alone(self):
        for option, status in [("--help", 0), ("-h", 0), ("--version", 0), ("-x", 2),
                               ("--colour", 2)]:
            with self.subTest(option):
                s = PtySession(args=[option])
                self.addCleanup(s.close)
                modes = s.local_modes()
                self.assertEqual(os.waitstatus_to_exitcode(s.wait_for_exit()), status)
                self.assertNotIn(b"\x1b", s.output, "no clearing, no colours")
                self.assertNotIn(CYCLE.replace("\n", "\r\n").encode(), s.output)
                self.assertEqual(s.local_modes(), modes)


@unittest.skipUnless(os.environ.get("STARSIGN_BUILD"), "needs the build folder")
class Installed(unittest.TestCase):
    def test_an_installed_program_finds_its_catalogs_wherever_it_is_installed(self):
        build = os.environ["STARSIGN_BUILD"]
        # `cmake --install` lists what it installed in the build folder's
        # install_manifest.txt, from which the user's own install is removed: installing one
        # component writes install_manifest_COMPONENT.txt instead, removed here again.
        # DESTDIR keeps every file in the temporary folder, even where the build was
        # configured with absolute install folders, which --prefix does not move.
        manifest = os.path.join(build, "install_manifest_Unspecified.txt")
        manifest_was_there = os.path.exists(manifest)
        with tempfile.TemporaryDirectory() as root:
            try:
                subprocess.run(["cmake", "--install", build, "--component", "Unspecified",
                                "--prefix", "/opt/elsewhere"], env=dict(os.environ, DESTDIR=root),
                               check=True, capture_output=True, timeout=TIMEOUT)
            finally:
                if not manifest_was_there and os.path.exists(manifest):
                    os.remove(manifest)
            [program] = glob.glob(os.path.join(root, "**", "bin", "starsign"), recursive=True)
            env = environment("ru_RU.UTF-8")
            env.pop("STARSIGN_LOCALEDIR", None)
            result = subprocess.run([program, "--help"], capture_output=True, env=env,
                                    timeout=TIMEOUT)
        self.assertEqual(result.stdout.decode().splitlines(keepends=True)[0], RUSSIAN_USAGE)

if __name__ == "__main__":
    unittest.main()

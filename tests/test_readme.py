"""The Russian documents and their English translations give the same commands, and their
links lead to files and headings that exist."""

import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FENCED_SHELL = re.compile(r"^ *```sh\n(.*?)^ *```$", re.MULTILINE | re.DOTALL)
LINK = re.compile(r"\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+ +(.*)$", re.MULTILINE)
# Each Russian document with its English translation.
TRANSLATIONS = [("README.md", "README.en.md"), ("DEVELOPING.md", "DEVELOPING.en.md")]


def text_of(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as document:
        return document.read()


def shell_blocks(name):
    return [block.strip() for block in FENCED_SHELL.findall(text_of(name))]


def anchors(name):
    """The anchors GitHub gives a Markdown file's headings: lower case, punctuation
    dropped, spaces made hyphens."""
    return {re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
            for heading in HEADING.findall(text_of(name))}


class Documents(unittest.TestCase):
    def test_each_translation_gives_the_same_commands_in_the_same_order(self):
        for russian, english in TRANSLATIONS:
            with self.subTest(russian):
                self.assertEqual(shell_blocks(russian), shell_blocks(english))

    def test_the_commands_are_where_the_checks_read_them(self):
        self.assertIn("starsign", shell_blocks("README.md"))
        self.assertIn("cmake -S . -B build && cmake --build build -j && ./build/starsign",
                      shell_blocks("DEVELOPING.md"))

    def test_every_link_leads_to_a_file_and_heading_that_exist(self):
        for name in [document for pair in TRANSLATIONS for document in pair]:
            for target in LINK.findall(text_of(name)):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                path = path or name
                with self.subTest(document=name, link=target):
                    self.assertTrue(os.path.exists(os.path.join(ROOT, path)))
                    if anchor:
                        self.assertIn(anchor, anchors(path))


if __name__ == "__main__":
    unittest.main()

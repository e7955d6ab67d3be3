"""The Russian README and its English translation give the same commands."""

import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FENCED_SHELL = re.compile(r"^ *```sh\n(.*?)^ *```$", re.MULTILINE | re.DOTALL)


def shell_blocks(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as readme:
        return [block.strip() for block in FENCED_SHELL.findall(readme.read())]


class Readmes(unittest.TestCase):
    def test_both_give_the_same_commands_in_the_same_order(self):
        russian = shell_blocks("README.md")
        self.assertIn("cmake -S . -B build && cmake --build build -j && ./build/starsign", russian)
        self.assertEqual(russian, shell_blocks("README.en.md"))


if __name__ == "__main__":
    unittest.main()

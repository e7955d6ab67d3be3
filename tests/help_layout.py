"""The layout a help text must have on every platform and in every language, as GNU
programs lay theirs out. The help is put together from several messages, and this is what
shows where two of them were joined wrongly or one was left untranslated."""

import re

# A stop, comma, semicolon or closing bracket straight before a letter or a digit, as where
# two sentences were joined without their space.
JOINED = re.compile(r"[.,;)][^\s.,;)]")
CYRILLIC = re.compile("[а-яё]", re.IGNORECASE)


def check_help_layout(test, text, paragraphs, russian):
    """Fails `test` unless `text` (its line breaks "\\n") is `paragraphs` paragraphs parted by
    one blank line, each line within 80 columns and ending in a line break, every sentence
    parted from the next, and each paragraph in Russian where `russian`, in ASCII elsewhere."""
    test.assertTrue(text.endswith("\n"), text)
    parts = text[:-1].split("\n\n")
    test.assertEqual(len(parts), paragraphs, text)
    for part in parts:
        test.assertTrue(part and not part.startswith("\n") and not part.endswith("\n"), text)
        if russian:
            test.assertRegex(part, CYRILLIC)
        else:
            test.assertTrue(part.isascii(), part)
    for line in text.splitlines():
        test.assertLessEqual(len(line), 80, line)
        test.assertNotRegex(line, JOINED)

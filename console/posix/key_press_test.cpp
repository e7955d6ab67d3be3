/*
 * Checks where one key press ends and when held input counts as text. The helper grows a prefix
 * byte by byte until isWholeKeyPress accepts it, so a table can put "21" after a key and show that
 * none of it is taken. Held input goes to judgeHeldInput in one piece instead.
 */
#include "console/posix/key_press.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starsign {
namespace {

// Feeds `sent` a byte at a time, as the key wait reads it, and says how many bytes made the
// first whole key press (all of them when the press is still waiting for more).
std::size_t firstKeyPressLength(const std::string& sent, TerminalCharset& charset) {
  std::string bytes;
  for (const char byte : sent) {
    // Added before the call, because isWholeKeyPress reads the first byte and needs one to be
    // there.
    bytes += byte;
    if (isWholeKeyPress(bytes, charset)) break;
  }
  return bytes.size();
}

TEST(KeyPress, TakesEachKeysBytesAndNoMore) {
  struct Case {
    const char* what;
    std::string sent;  // the key's bytes, then the start of what is typed next
    std::size_t length;
  };
  // "21" is a literal of its own after a hex escape, which would otherwise swallow the digits. In
  // shift+F5 the digits and ";" count as parameters, so only "~" ends it, at 7 bytes.
  const std::vector<Case> cases = {
      {"letter", "a21", 1},
      {"Enter", "\r21", 1},
      {"Cyrillic letter",
       "\xd0\xb6"
       "21",
       2},
      {"euro sign",
       "\xe2\x82\xac"
       "21",
       3},
      {"emoji",
       "\xf0\x9f\x98\x80"
       "21",
       4},
      {"invalid byte",
       "\xff"
       "21",
       1},
      {"up arrow", "\x1b[A21", 3},
      {"up arrow, application mode", "\x1bOA21", 3},
      {"F5", "\x1b[15~21", 5},
      {"shift+F5", "\x1b[15;2~21", 7},
      {"F1 on the Linux console", "\x1b[[A21", 4},
      {"Alt+x",
       "\x1b"
       "x21",
       2},
      {"Alt+Cyrillic letter",
       "\x1b\xd0\xb6"
       "21",
       3},
      {"Alt+up arrow", "\x1b\x1b[A21", 4},
      {"broken sequence",
       "\x1b[1\x7f"
       "21",
       4},
  };
  TerminalCharset utf8("UTF-8");
  for (const auto& [what, sent, length] : cases) {
    EXPECT_EQ(firstKeyPressLength(sent, utf8), length) << what;
  }
}

TEST(KeyPress, LoneEscapeWaitsForWhatMayFollow) {
  TerminalCharset utf8("UTF-8");
  // Nothing after Escape, nothing after "[", then a ";" that is still a parameter: each leaves the
  // press open.
  EXPECT_FALSE(isWholeKeyPress("\x1b", utf8));
  EXPECT_FALSE(isWholeKeyPress("\x1b[", utf8));
  EXPECT_FALSE(isWholeKeyPress("\x1b[1;", utf8));
}

TEST(KeyPress, SingleByteCharsetsTakeOneByteALetter) {
  TerminalCharset koi8r("KOI8-R");
  // In UTF-8 this byte would begin a two-byte character and the press would wait.
  EXPECT_EQ(firstKeyPressLength("\xd6"
                                "21",
                                koi8r),
            1u);
}

TEST(KeyPress, HeldInputIsOneKeyPressOrText) {
  struct Case {
    const char* what;
    std::string held;
    HeldInput is;
  };
  // Only a leading digit makes text at once, so Alt+2, which starts with Escape, is a key press.
  // In "x\n" the prefix "x" is already whole with a byte left over, hence text.
  const std::vector<Case> cases = {
      {"nothing", "", HeldInput::kNothing},
      {"space", " ", HeldInput::kKeyPress},
      {"Enter", "\n", HeldInput::kKeyPress},
      {"letter", "x", HeldInput::kKeyPress},
      {"Cyrillic letter", "\xd0\xb6", HeldInput::kKeyPress},
      {"up arrow", "\x1b[A", HeldInput::kKeyPress},
      {"Alt+2", std::string("\x1b") + "2", HeldInput::kKeyPress},
      {"half a Cyrillic letter", "\xd0", HeldInput::kPartOfKeyPress},
      {"Escape", "\x1b", HeldInput::kPartOfKeyPress},
      {"half an F5", "\x1b[15", HeldInput::kPartOfKeyPress},
      {"a digit", "2", HeldInput::kText},
      {"a date begun", "22\xd0\xb8", HeldInput::kText},
      {"a whole line", "x\n", HeldInput::kText},
      {"an empty line and more", "\n\n", HeldInput::kText},
      {"two spaces", "  ", HeldInput::kText},
      {"an arrow and a letter", "\x1b[Ax", HeldInput::kText},
      {"a Cyrillic letter begun after a letter", "x\xd0", HeldInput::kText},
  };
  TerminalCharset utf8("UTF-8");
  for (const auto& [what, held, is] : cases) {
    EXPECT_EQ(judgeHeldInput(held, utf8), is) << what;
  }
}

TEST(KeyPress, EndlessSequenceIsCutOff) {
  TerminalCharset utf8("UTF-8");
  // 102 bytes are sent and no "1" can end the sequence, so only the length limit stops it, at 32.
  EXPECT_EQ(firstKeyPressLength("\x1b[" + std::string(100, '1'), utf8), kLongestKeyPress);
}

}  // namespace
}  // namespace starsign

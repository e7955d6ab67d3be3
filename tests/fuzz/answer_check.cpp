#include "tests/fuzz/answer_check.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "console/posix/key_matcher.h"
#include "console/posix/terminal_charset.h"
#include "signs/sign_table.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/iconv_reference.h"

namespace starsign::fuzz {
namespace {

std::optional<std::string_view> scanTable(std::string_view cp1251) {
  for (const SignRow& row : SignTable) {
    if (row.key.text() == cp1251) return row.answer.text();
  }
  return std::nullopt;
}

// The console's view of one charset: made once for each charset a run meets.
struct Terminal {
  explicit Terminal(const char* charset) : charset(charset), keys(this->charset) {}

  TerminalCharset charset;
  KeyMatcher keys;
};

Terminal& terminalFor(const char* charset) {
  static std::map<std::string, std::unique_ptr<Terminal>> terminals;
  std::unique_ptr<Terminal>& terminal = terminals[charset];
  if (!terminal) terminal = std::make_unique<Terminal>(charset);
  return *terminal;
}

}  // namespace

void checkAnswers(const char* charset, std::span<const std::uint8_t> data) {
  Terminal& terminal = terminalFor(charset);
  const std::string_view text = asText(data);
  const std::array<std::size_t, 1> allAtOnce = {text.size() + 1};

  // The program's reader, and one that keeps every token whole to check it against.
  SplitSource programSource(text, allAtOnce);
  SplitSource wholeSource(text, allAtOnce);
  TokenReader program(programSource, kLongestKeptToken);
  TokenReader whole(wholeSource, text.size() + 1);
  std::string scratch;

  while (const auto bytes = program.next()) {
    const auto all = whole.next();
    require(all.has_value(), "both readers find the same tokens");
    const std::optional<std::string> expected = iconvToCp1251(charset, all->kept);
    const std::optional<std::string_view> scanned = expected ? scanTable(*expected) : std::nullopt;

    // The decoder, where the console still decodes: one cut short or undecodable is none.
    const bool decoded = bytes->whole && terminal.charset.decode(bytes->kept, scratch);
    require(decoded == (expected && all->kept.size() <= kLongestKeptToken),
            "a token decodes when iconv converts it and it was kept whole");
    require(!decoded || scratch == *expected, "a decoded token is iconv's CP1251 form");

    // The console's path: the typed bytes looked up, or decoded where the charset needs it.
    const KeyView matched = terminal.keys.cp1251Of(*bytes);
    const std::optional<FixedText> found = findAnswer(matched);
    const auto answer = found ? std::optional(found->text()) : std::nullopt;
    require(answer == scanned,
            "a token is answered exactly when its CP1251 form is a key, with that key's text");
    require(!answer || matched.text() == *expected,
            "an answered token comes as its key's CP1251 bytes");
  }
  require(!whole.next(), "both readers find the same tokens");
}

}  // namespace starsign::fuzz

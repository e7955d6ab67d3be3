#include "tests/fuzz/answer_check.h"

#include <array>
#include <optional>
#include <string>

#include "console/posix/iconv_reference.h"
#include "console/posix/terminal_charset.h"
#include "signs/sign_table.h"
#include "tests/fuzz/fuzz_check.h"

namespace starsign::fuzz {
namespace {

std::optional<std::string_view> scanTable(std::string_view cp1251) {
  for (const SignRow& row : SignTable) {
    if (row.key.text() == cp1251) return row.answer;
  }
  return std::nullopt;
}

}  // namespace

void checkAnswers(const char* charset, std::span<const std::uint8_t> data) {
  static TerminalCharset terminal(charset);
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
    // As the console decodes a token: one that was cut short or does not decode is none.
    const bool decoded = bytes->whole && terminal.decode(bytes->kept, scratch);
    const std::optional<std::string> expected = iconvToCp1251(charset, all->kept);

    require(decoded == (expected && all->kept.size() <= kLongestKeptToken),
            "a token decodes when iconv converts it and it was kept whole");
    require(!decoded || scratch == *expected, "a decoded token is iconv's CP1251 form");

    const std::optional<std::string_view> answer = decoded ? findAnswer(scratch) : std::nullopt;
    require(answer == (expected ? scanTable(*expected) : std::nullopt),
            "a token is answered exactly when its CP1251 form is a key, with that key's text");
  }
  require(!whole.next(), "both readers find the same tokens");
}

}  // namespace starsign::fuzz

/*
 * Tests the table decoder against iconv as the reference, and tests which charsets and spellings
 * may have a table at all. Random tokens, valid and broken, go through both decoders and must give
 * equal results. The last test calls build() directly with small made-up spellings that it has to
 * refuse.
 */
#include "console/posix/cp1251_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "console/posix/terminal_charset.h"
#include "tests/decoded.h"
#include "tests/iconv_reference.h"

namespace starsign {
namespace {

// Random bytes, mostly made of real spellings of Cyrillic letters and digits, with now and
// then a byte from anywhere.
std::string randomToken(std::mt19937& random, TerminalCharset& charset) {
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> pick(0, 9);
  std::string token;
  for (int i = length(random); i > 0; --i) {
    // Seven times in ten a CP1251 letter from 0xC0 to 0xFF, otherwise a digit: a draw of 200 gives
    // 0xC0 + 8 or '0' + 0.
    const char cp1251 = static_cast<char>(pick(random) < 7 ? 0xC0 + anyByte(random) % 64
                                                           : '0' + anyByte(random) % 10);
    if (pick(random) == 0) {
      token += static_cast<char>(anyByte(random));
    } else {
      token += charset.encode({&cp1251, 1});
    }
  }
  if (pick(random) == 0 && !token.empty()) token.pop_back();  // cut inside a character
  return token;
}

TEST(Cp1251Decoder, AgreesWithIconvOnEveryToken) {
  // A fixed seed, so that a failing token turns up again on the next run.
  std::mt19937 random(1251);
  for (const char* name : {"UTF-8", "KOI8-R", "CP866", "ISO-8859-5", "MACCYRILLIC"}) {
    TerminalCharset charset(name);
    // Without a table in use, the comparison below would say nothing about it.
    ASSERT_TRUE(charset.decodesByTable()) << name;
    for (int i = 0; i < 20000; ++i) {
      const std::string token = randomToken(random, charset);
      ASSERT_EQ(decoded(charset, token), iconvToCp1251(name, token)) << name << " " << token;
    }
  }
}

TEST(Cp1251Decoder, StatefulCharsetsAreLeftToIconv) {
  for (const char* name : {"ISO-2022-JP", "UTF-16", "UTF-7"}) {
    EXPECT_FALSE(TerminalCharset(name).decodesByTable()) << name;
  }
}

TEST(Cp1251Decoder, RefusesTablesThatWouldNotBeExact) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> spellings;
    std::string allAtOnce;
  };
  // build() takes bytes in ascending order, so each allAtOnce has 'a' before 'b'. In all but the
  // last case it equals the joined spellings, which leaves the refusal to the other checks. In the
  // last, "<ab" already differs from "<a>".
  const std::vector<Case> cases = {
      {"two characters, one spelling", {{'a', "x"}, {'b', "x"}}, "xx"},
      {"one spelling begins another", {{'a', "x"}, {'b', "xy"}}, "xxy"},
      {"another spelling begins this one", {{'a', "xy"}, {'b', "x"}}, "xyx"},
      {"an empty spelling", {{'a', ""}}, ""},
      {"state kept between characters", {{'a', "<a>"}, {'b', "<b>"}}, "<ab>"},
  };
  for (const auto& [what, list, allAtOnce] : cases) {
    std::array<std::optional<std::string_view>, 256> spellings;
    // Bound by reference, so the views point into the strings that `cases` holds and stay valid
    // through build().
    for (const auto& [byte, spelling] : list) spellings[static_cast<std::size_t>(byte)] = spelling;
    EXPECT_FALSE(Cp1251Decoder::build(spellings, allAtOnce)) << what;
  }
}

}  // namespace
}  // namespace starsign

#include "console/posix/key_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/posix/terminal_charset.h"
#include "signs/cp1251.h"
#include "signs/sign_table.h"
#include "tests/iconv_reference.h"

namespace starsign {
namespace {

struct Terminal {
  const char* charset;
  bool looksUpTypedBytes;
};

// UTF-8 and the single-byte Cyrillic charsets look the typed bytes up; a stateful charset and
// one without Cyrillic letters decode them.
const std::vector<Terminal> kTerminals = {
    {"UTF-8", true},       {"KOI8-R", true},  {"CP866", true},        {"ISO-8859-5", true},
    {"MACCYRILLIC", true}, {"CP1251", false}, {"ISO-2022-JP", false}, {"ISO-8859-1", false},
};

// `text` as the terminal spells it, or nothing where the charset lacks a character of it.
std::optional<std::string> spelled(const TerminalCharset& charset, std::string_view text) {
  if (charset.isCp1251()) return std::string(text);
  std::string bytes;
  for (const char character : text) {
    const std::optional<std::string_view> spelling = charset.spellingOf(character);
    if (!spelling) return std::nullopt;
    bytes += *spelling;
  }
  return bytes;
}

std::string answerTo(KeyMatcher& keys, std::string_view typed, bool whole = true) {
  const auto answer = findAnswer(keys.cp1251Of({typed, whole}));
  return answer ? std::string(answer->text()) : "no answer";
}

TEST(KeyMatcher, AnswersEveryKeyTypedInTheTerminalsCharset) {
  for (const auto& [name, looksUpTypedBytes] : kTerminals) {
    TerminalCharset charset(name);
    KeyMatcher keys(charset);
    EXPECT_EQ(keys.looksUpTypedBytes(), looksUpTypedBytes) << name;
    for (const SignRow& row : SignTable) {
      const std::optional<std::string> typed = spelled(charset, row.key.text());
      if (!typed) continue;  // a Latin-1 terminal cannot type the key
      EXPECT_EQ(keys.cp1251Of({*typed, true}).text(), row.key.text()) << name;
    }
  }
}

TEST(KeyMatcher, StatefulCharsetsDecodeTheTokenAsAWhole) {
  // Each character spelled on its own carries its own shift sequences or byte-order mark,
  // which a token typed in one go does not: such spellings must not be looked up.
  for (const char* name : {"UTF-16", "UTF-7", "ISO-2022-JP"}) {
    TerminalCharset charset(name);
    KeyMatcher keys(charset);
    EXPECT_FALSE(keys.looksUpTypedBytes()) << name;
    for (const SignRow& row : SignTable) {
      const std::optional<std::string> typed =
          iconvVerdict("CP1251", name, row.key.text()).converted;
      ASSERT_TRUE(typed) << name;
      EXPECT_EQ(keys.cp1251Of({*typed, typed->size() <= kLongestKeptToken}).text(), row.key.text())
          << name;
    }
  }
}

TEST(KeyMatcher, NearMissesAndCutTokensGetNoAnswer) {
  const std::vector<std::string> nearMisses = {
      std::string(cp1251<u8"32март">), std::string(cp1251<u8"01март">),
      std::string(cp1251<u8"21Март">), std::string(cp1251<u8"21марта">),
      std::string(cp1251<u8"21мар">),  std::string(cp1251<u8"март21">),
      std::string(cp1251<u8"1 июня">), std::string("21march"),
  };
  for (const auto& [name, looksUpTypedBytes] : kTerminals) {
    TerminalCharset charset(name);
    KeyMatcher keys(charset);
    for (const std::string& nearMiss : nearMisses) {
      EXPECT_EQ(answerTo(keys, charset.encode(nearMiss)), "no answer") << name << " " << nearMiss;
    }
    const std::string key = charset.encode(cp1251<u8"21март">);
    EXPECT_EQ(answerTo(keys, key, false), "no answer") << name << ": a token cut short";
    if (spelled(charset, cp1251<u8"21март">)) {
      EXPECT_EQ(answerTo(keys, key + key), "no answer") << name;
      EXPECT_EQ(answerTo(keys, key.substr(0, key.size() - 1)), "no answer") << name;
    }
  }
}

}  // namespace
}  // namespace starsign

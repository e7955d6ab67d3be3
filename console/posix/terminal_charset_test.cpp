/*
 * Checks the conversions between CP1251 and several terminal charsets, and the choice of charset
 * from the locale's environment variables. Most conversion tests build a TerminalCharset by name
 * and compare its answers with bytes written out by hand; two others hold the UTF-8 answers
 * against iconv's verdict on the same input. The locale tests change variables of the whole
 * process, so their fixture clears them before each test.
 */
#include "console/posix/terminal_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "signs/cp1251.h"
#include "signs/sign_table.h"
#include "tests/decoded.h"
#include "tests/iconv_reference.h"

namespace starsign {
namespace {

struct Spelling {
  const char* charset;
  std::string bytes;
};

// "Вы Рак" as each terminal charset spells it.
const std::string kCancer(cp1251<u8"Вы Рак">);
// UTF-8 spends two bytes on each Cyrillic letter, so five letters and a space make 11 bytes there
// and 6 in the two single-byte charsets.
const std::vector<Spelling> kCancerSpellings = {
    {"UTF-8", "\xd0\x92\xd1\x8b \xd0\xa0\xd0\xb0\xd0\xba"},
    {"KOI8-R", "\xf7\xd9 \xf2\xc1\xcb"},
    {"CP1251", "\xc2\xfb \xd0\xe0\xea"},
};

TEST(TerminalCharset, ConvertsBothWays) {
  for (const auto& [name, bytes] : kCancerSpellings) {
    TerminalCharset charset(name);
    EXPECT_EQ(charset.encode(kCancer), bytes) << name;
    EXPECT_EQ(decoded(charset, bytes), kCancer) << name;
  }
}

TEST(TerminalCharset, EveryKeyComesBackFromEachCharsetUnchanged) {
  // ISO-2022-JP keeps state between characters, so it is converted by iconv alone.
  for (const char* name : {"UTF-8", "KOI8-R", "CP1251", "ISO-8859-5", "CP866", "ISO-2022-JP"}) {
    TerminalCharset charset(name);
    // A key that fails to decode gives std::nullopt, which equals no text, so a refusal fails here
    // just as a changed key does.
    for (const SignRow& row : SignTable) {
      EXPECT_EQ(decoded(charset, charset.encode(row.key.text())), row.key.text()) << name;
    }
  }
}

TEST(TerminalCharset, InvalidOrUnmappableBytesHaveNoCp1251Form) {
  // Valid as it stands, two digits and four two-byte letters in 10 bytes, so the cases built from
  // it are refused only for what is added or cut off.
  const std::string key = "21\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82";  // 21март in UTF-8
  // The overlong case packs '2' (0x32) into C0 B2: the low six bits of B2 are 0x32, but UTF-8
  // allows only the one-byte form. ED A0 80 would be U+D800.
  const std::vector<Spelling> cases = {
      {"UTF-8", key + "\x80"},                                        // stray continuation byte
      {"UTF-8", key.substr(0, key.size() - 1)},                       // cut inside the last letter
      {"UTF-8", "\xc0\xb2\xc0\xb1\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82"},  // overlong digits
      {"UTF-8", "21\xd0\xbc\xd0\xb0\xd1\x80\xed\xa0\x80"},            // surrogate
      {"UTF-8", "21\xd0\xbc\xd0\xb0\xd1\x80\xd1\x82\xcc\x81"},        // combining accent
      {"UTF-8", "\xef\xbb\xbf" + key},                                // byte-order mark
      {"UTF-8", "21m\xc3\xa4rz"},                                     // ä: not in CP1251
      {"UTF-8", "\xff\xfe"},                                          // never valid
      {"KOI8-R", "21\xcd\xc1\xd2\xd4\x80"},                           // box drawing: not in CP1251
  };
  // The text must be refused as a whole: handing back the part before the bad bytes would fail
  // too.
  for (const auto& [name, bytes] : cases) {
    TerminalCharset charset(name);
    EXPECT_EQ(decoded(charset, bytes), std::nullopt) << name << " " << bytes;
  }
}

TEST(TerminalCharset, OutputShowsWhatTheCharsetLacksAsQuestionMarks) {
  TerminalCharset latin("ISO-8859-1");
  // One question mark stands for each character, not for each run: four Cyrillic letters give
  // four, while the ASCII around them passes unchanged.
  EXPECT_EQ(latin.encode(cp1251<u8"21март Oven">), "21???? Oven");
}

TEST(TerminalCharset, ACharsetWithoutAConversionEndsTheDialogue) {
  try {
    TerminalCharset unknown("NO-SUCH-CHARSET");
    // Without this the test would pass when the constructor throws nothing.
    ADD_FAILURE() << "no error";
  } catch (const ConsoleError& error) {
    EXPECT_STREQ(error.what(), "cannot convert between CP1251 and the terminal's charset");
  }
}

TEST(TerminalCharset, TellsWhenBytesStopInsideACharacter) {
  struct Case {
    const char* charset;
    std::string bytes;
    bool inside;
  };
  // E2 82 is the first two of the three bytes of the euro sign. A single-byte charset has no
  // character to be cut, so its answer is false.
  const std::vector<Case> cases = {
      {"UTF-8", "a", false},
      {"UTF-8", "\xd0", true},
      {"UTF-8", "\xd0\xb6", false},
      {"UTF-8", "\xe2\x82", true},
      {"UTF-8", "\xe2\x82\xac", false},
      {"UTF-8", "\x80", false},  // invalid: nothing to wait for
      {"KOI8-R", "\xd6", false},
      {"CP1251", "\xe6", false},
  };
  for (const auto& [name, bytes, inside] : cases) {
    TerminalCharset charset(name);
    EXPECT_EQ(charset.endsInsideCharacter(bytes), inside) << name << " " << bytes;
  }
}

TEST(TerminalCharset, Utf8SpellingsMadeWhileCompilingAreIconvs) {
  const TerminalCharset utf8("UTF-8");
  for (int byte = 0; byte < 256; ++byte) {
    const std::string character(1, static_cast<char>(byte));
    const std::optional<std::string_view> spelling = utf8.spellingOf(character[0]);
    // The view is copied into a string so that both sides are optionals of one type; a byte
    // without a spelling must be empty on both.
    EXPECT_EQ(spelling ? std::optional<std::string>(*spelling) : std::nullopt,
              iconvVerdict("CP1251", "UTF-8", character).converted)
        << byte;
  }
}

TEST(TerminalCharset, Utf8TellsWhereACharacterIsCutAsIconvDoes) {
  // Every one or two bytes, and three or four of the bytes where UTF-8 has its edges.
  const std::string edges = "a\x80\xbc\xbf\xc1\xc2\xc3\xd0\xe0\xe2\xed\xf0\xf4\xf8\xfc\xfe";
  // Gathers 256 + 65,536 inputs of one and two bytes, then 4,096 + 65,536 from the 16 edge bytes;
  // all three-byte inputs alone would be over 16 million.
  std::vector<std::string> inputs;
  for (int first = 0; first < 256; ++first) {
    inputs.emplace_back(1, static_cast<char>(first));
    for (int second = 0; second < 256; ++second) {
      inputs.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
  }
  for (const char a : edges) {
    for (const char b : edges) {
      for (const char c : edges) {
        inputs.push_back({a, b, c});
        for (const char d : edges) inputs.push_back({a, b, c, d});
      }
    }
  }
  // One object judges every input, so an answer that depended on the call before would show up as
  // well.
  TerminalCharset utf8("UTF-8");
  for (const std::string& bytes : inputs) {
    // Stops at the first mismatch, since one wrong rule could fail for thousands of inputs.
    ASSERT_EQ(utf8.endsInsideCharacter(bytes),
              iconvVerdict("UTF-8", "CP1251", bytes).endsInsideCharacter)
        << testing::PrintToString(bytes);
  }
}

class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
  }
};

TEST_F(LocaleEnvironment, PlainAsciiOrMissingLocalesMeanUtf8) {
  EXPECT_EQ(TerminalCharset::nameFromLocale(), "UTF-8");  // nothing set: the C locale
  // The xx_NONE names are judged by their text: no charset, a modifier without one, and glibc's
  // name for ASCII.
  for (const char* locale : {"C", "POSIX", "xx_NONE", "xx_NONE@euro", "xx_NONE.ANSI_X3.4-1968"}) {
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(TerminalCharset::nameFromLocale(), "UTF-8") << locale;
  }
}

// A locale that cannot be loaded, here for not being installed, still names its charset.
TEST_F(LocaleEnvironment, AMissingLocaleNamesItsCharset) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* charset;
  };
  // The charset is what stands between the dot and any '@', spelled as found: "koi8r" stays
  // "koi8r". An empty variable counts as unset, so the next one decides.
  for (const auto& [lcAll, lcCtype, lang, charset] :
       {Case{"xx_NONE.KOI8-R", "", "", "KOI8-R"}, Case{"xx.koi8r@latin", "", "", "koi8r"},
        Case{"", "xx_NONE.ISO-8859-5", "ru_RU.KOI8-R", "ISO-8859-5"},
        Case{"", "", "xx_NONE.CP1251", "CP1251"}}) {
    setenv("LC_ALL", lcAll, 1);
    setenv("LC_CTYPE", lcCtype, 1);
    setenv("LANG", lang, 1);
    EXPECT_EQ(TerminalCharset::nameFromLocale(), charset) << lcAll << lcCtype << lang;
  }
}

// Needs the Russian KOI8-R and CP1251 locales, which the test set-up builds into LOCPATH.
TEST_F(LocaleEnvironment, LcAllComesBeforeLcCtypeBeforeLang) {
  // Each step adds a stronger variable and leaves the weaker ones set, so the answer changes only
  // through precedence.
  setenv("LANG", "ru_RU.KOI8-R", 1);
  EXPECT_EQ(TerminalCharset::nameFromLocale(), "KOI8-R");
  setenv("LC_CTYPE", "ru_RU.CP1251", 1);
  EXPECT_EQ(TerminalCharset::nameFromLocale(), "CP1251");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(TerminalCharset::nameFromLocale(), "UTF-8");
}

}  // namespace
}  // namespace starsign

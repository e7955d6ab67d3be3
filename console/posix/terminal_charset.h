// The charset the user's terminal speaks, and the conversions between it and CP1251.
//
// UTF-8 is handled by tables made while compiling; every other charset through iconv.
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/posix/cp1251_decoder.h"

namespace starsign {

// An open iconv conversion, closed when it goes.
class IconvConversion {
 public:
  IconvConversion() = default;
  // Throws ConsoleError when iconv has no such conversion.
  IconvConversion(const char* to, const char* from);
  ~IconvConversion();
  IconvConversion(const IconvConversion&) = delete;
  IconvConversion& operator=(const IconvConversion&) = delete;
  IconvConversion& operator=(IconvConversion&& other) noexcept;

  iconv_t descriptor() const { return descriptor_; }

 private:
  iconv_t descriptor_ = reinterpret_cast<iconv_t>(-1);
};

class TerminalCharset {
 public:
  // The charset of the user's locale (LC_ALL, then LC_CTYPE, then LANG); UTF-8 where the
  // locale names none or names plain ASCII (the C and POSIX locales). Where the locale
  // cannot be loaded (not installed, or memory ran short), the charset its name names
  // ("KOI8-R" for "ru_RU.KOI8-R"), UTF-8 if the name names none. Throws ConsoleError when
  // the locale is there but cannot be read.
  static std::string nameFromLocale();

  // Throws ConsoleError when there is no conversion between CP1251 and `name`.
  explicit TerminalCharset(const std::string& name);
  // The spellings are views into the object's own bytes.
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;

  // A character the terminal's charset lacks is shown as '?'.
  std::string encode(std::string_view text) const;
  // One CP1251 character as a terminal that is not CP1251 spells it, or nothing when the
  // charset lacks it.
  std::optional<std::string_view> spellingOf(char character) const {
    return spellings_[static_cast<unsigned char>(character)];
  }

  // The CP1251 form of `bytes` into `out`, which is reused from call to call; false unless
  // every byte is part of a valid character that CP1251 has. Nothing is dropped or replaced.
  bool decode(std::string_view bytes, std::string& out);

  // True when `bytes` stop partway through a character of the charset (whether or not
  // CP1251 has it), so that more bytes must follow. Once prepareForKeyPresses() has been
  // called, allocates nothing for a key press's few bytes, so that the key wait holds on
  // when memory runs out.
  bool endsInsideCharacter(std::string_view bytes);
  void prepareForKeyPresses();

  bool isCp1251() const { return isCp1251_; }
  bool isUtf8() const { return isUtf8_; }
  // Whether tokens are decoded by table rather than by iconv. Then each CP1251 character has
  // exactly one spelling and no spelling begins another, so bytes spell a text when and only
  // when they decode to it.
  bool decodesByTable() const { return isUtf8_ || decoder_.has_value(); }

 private:
  // Fills spellings_ (each CP1251 character in the terminal's charset), and decoder_ where
  // the charset allows it (for UTF-8, utf8Decoder() makes it when first needed).
  void spellEveryCharacter(const IconvConversion& toTerminal);
  void spellEveryCharacterInUtf8();
  Cp1251Decoder& utf8Decoder();

  bool isCp1251_ = false;  // bytes pass unchanged both ways
  bool isUtf8_ = false;    // converted by the tables alone, without iconv
  // Views into the table made while compiling for UTF-8, into spelledBytes_ otherwise.
  std::array<std::optional<std::string_view>, 256> spellings_;
  std::string spelledBytes_;
  std::optional<Cp1251Decoder> decoder_;  // tokens by table where the charset allows it
  IconvConversion fromTerminal_;          // none for UTF-8 and CP1251
  std::string keyPressScratch_;           // endsInsideCharacter's output, its room kept
};

}  // namespace starsign

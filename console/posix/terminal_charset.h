// The charset the user's terminal speaks, and the conversions between it and CP1251.
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/posix/cp1251_decoder.h"
#include "signs/sign_table.h"

namespace starsign {

// How much of a typed token is kept, enough for a key in the charsets terminals speak: two
// bytes a Cyrillic letter in UTF-8, one in the single-byte charsets, and room left for the
// shift sequences of a stateful charset such as ISO-2022-JP.
inline constexpr std::size_t kLongestKeptToken = kLongestKey * 4;

class TerminalCharset {
 public:
  // The charset of the user's locale (LC_ALL, then LC_CTYPE, then LANG); UTF-8 where the
  // locale names none, names plain ASCII (the C and POSIX locales) or is not installed.
  static std::string nameFromLocale();

  // A charset that iconv does not know is taken as UTF-8.
  explicit TerminalCharset(const std::string& name);
  ~TerminalCharset();
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;

  // A character the terminal's charset lacks is shown as '?'.
  std::string encode(std::string_view text) const;

  // The CP1251 form of `bytes`, or nothing unless every byte is part of a valid character
  // that CP1251 has. Nothing is dropped or replaced.
  std::optional<std::string> decode(std::string_view bytes);
  // The same into `out`, which is reused from call to call; false where the above is nothing.
  bool decode(std::string_view bytes, std::string& out);

  // True when `bytes` stop partway through a character of the charset (whether or not
  // CP1251 has it), so that more bytes must follow. Allocates nothing for a key press's
  // few bytes, so that the key wait holds on when memory runs out.
  bool endsInsideCharacter(std::string_view bytes);

  // Whether tokens are decoded by table rather than by iconv, one call a token.
  bool decodesByTable() const { return decoder_.has_value(); }

 private:
  // Fills spellings_ (each CP1251 character in the terminal's charset), and decoder_ where
  // the charset allows it.
  void spellEveryCharacter(iconv_t toTerminal);

  bool isCp1251_ = false;  // bytes pass unchanged both ways
  std::array<std::optional<std::string>, 256> spellings_;
  std::optional<Cp1251Decoder> decoder_;  // tokens by table where the charset allows it
  iconv_t fromTerminal_ = reinterpret_cast<iconv_t>(-1);
  std::string keyPressScratch_;  // endsInsideCharacter's output, its room kept
};

}  // namespace starsign

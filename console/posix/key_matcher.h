// Which date key, if any, a token typed on the terminal is.
//
// Where the terminal's charset spells each CP1251 character one way only and no spelling
// begins another (UTF-8 and the single-byte charsets), bytes spell a key exactly when they
// decode to it. There the typed bytes are looked up among the keys as the terminal spells
// them, spelled once at start, and nothing is decoded. Tokens in any other charset (a
// stateful one such as ISO-2022-JP, or one that lacks the letters of some key) are decoded
// into CP1251 first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/token_reader.h"
#include "signs/key_index.h"
#include "signs/sign_table.h"

namespace starsign {

// How much of a typed token is kept, enough for a key in the charsets terminals speak: two
// bytes per Cyrillic letter in UTF-8, one in the single-byte charsets, and room left for the
// shift sequences of a stateful charset such as ISO-2022-JP. A longer token is no key.
inline constexpr std::size_t kLongestKeptToken = kLongestKey * 4;

class TerminalCharset;

class KeyMatcher {
 public:
  explicit KeyMatcher(TerminalCharset& charset);

  // The token's CP1251 form when that is a key, as the table's own view of the key where the
  // typed bytes were looked up; otherwise a text that is no key (empty when the token was not
  // decoded). Valid until the next call and the next read.
  KeyView cp1251Of(const TokenBytes& token) {
    if (!token.whole) return KeyView();  // longer than any key
    if (isCp1251_) return KeyView(token.kept);
    if (spelledKeys_) {
      const std::optional<std::uint16_t> row = spelledKeys_->find(token.kept);
      return row ? keyOfRow(*row) : KeyView();
    }
    return KeyView(decoded(token.kept));
  }

  bool looksUpTypedBytes() const { return spelledKeys_ != nullptr; }

 private:
  std::string_view decoded(std::string_view bytes);

  TerminalCharset& charset_;
  const bool isCp1251_;  // the bytes are CP1251 already
  // The keys as the terminal spells them: made while compiling for UTF-8, at start for the
  // other charsets that allow it.
  const KeyIndex* spelledKeys_ = nullptr;
  std::optional<KeyIndex> builtKeys_;
  std::string decoded_;  // the last decoded token, kept to reuse its memory
};

}  // namespace starsign

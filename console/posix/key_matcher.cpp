#include "console/posix/key_matcher.h"

#include <array>

namespace starsign {

KeyMatcher::KeyMatcher(TerminalCharset& charset) : charset_(charset) {
  if (charset.isCp1251() || !charset.decodesByTable()) return;
  std::array<std::string, kKeyCount> spellings;
  std::array<std::string_view, kKeyCount> keys;
  for (std::size_t row = 0; row < kKeyCount; ++row) {
    std::optional<std::string> spelling = charset.spell(SignTable[row].key.text());
    if (!spelling) return;  // a key this terminal cannot show: left to decoding
    spellings[row] = std::move(*spelling);
    keys[row] = spellings[row];
  }
  spelledKeys_ = KeyIndex<kLongestKeptToken>::build(keys);
}

std::string_view KeyMatcher::cp1251Of(const TokenBytes& token) {
  if (!token.whole) return {};  // longer than any key
  if (charset_.isCp1251()) return token.kept;
  if (spelledKeys_) {
    const std::optional<std::size_t> row = spelledKeys_->find(token.kept);
    return row ? SignTable[*row].key.text() : std::string_view();
  }
  if (!charset_.decode(token.kept, decoded_)) return {};
  return decoded_;
}

}  // namespace starsign

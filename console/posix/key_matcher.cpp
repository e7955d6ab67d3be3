#include "console/posix/key_matcher.h"

#include <array>

namespace starsign {

KeyMatcher::KeyMatcher(TerminalCharset& charset) : charset_(charset) {
  if (charset.isCp1251() || !charset.decodesByTable()) return;
  // All the keys spelled one after another, each in room for the longest kept token.
  std::string spelled(kKeyCount * kLongestKeptToken, '\0');
  std::array<std::string_view, kKeyCount> keys;
  for (std::size_t row = 0; row < kKeyCount; ++row) {
    char* const start = &spelled[row * kLongestKeptToken];
    std::size_t size = 0;
    for (const char character : SignTable[row].key.text()) {
      const std::optional<std::string_view> spelling = charset.spellingOf(character);
      // A key the terminal cannot show, or longer than a token is kept: left to decoding.
      if (!spelling || size + spelling->size() > kLongestKeptToken) return;
      for (const char byte : *spelling) start[size++] = byte;
    }
    keys[row] = {start, size};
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

#include "console/posix/key_matcher.h"

#include <array>

#include "console/posix/cp1251_in_utf8.h"
#include "console/posix/terminal_charset.h"
#include "signs/sign_rows.h"

namespace starsign {
namespace {

// The index of the keys of `rows` with each character as `spellingOf` gives it, or nothing
// when some key has a character with no spelling or is longer than the index holds.
template <typename Spelling>
constexpr std::optional<KeyIndex> indexSpelledKeys(const std::array<SignRow, kKeyCount>& rows,
                                                   Spelling spellingOf) {
  // Each key in room for the longest the index holds; the index keeps its own copy.
  std::array<std::array<char, KeyIndex::kLongestKey>, kKeyCount> spelled{};
  std::array<std::string_view, kKeyCount> keys;
  for (std::size_t row = 0; row < kKeyCount; ++row) {
    std::size_t size = 0;
    for (const char character : rows[row].key.text()) {
      const std::optional<std::string_view> spelling = spellingOf(character);
      if (!spelling || size + spelling->size() > KeyIndex::kLongestKey) return std::nullopt;
      for (const char byte : *spelling) spelled[row][size++] = byte;
    }
    keys[row] = {spelled[row].data(), size};
  }
  return KeyIndex::build(keys);
}

// The keys as UTF-8 spells them, indexed while compiling: a UTF-8 terminal's start builds
// nothing.
constexpr KeyIndex kUtf8Keys = *indexSpelledKeys(sign_rows::buildSignTable(), [](char character) {
  return std::optional(kCp1251InUtf8[static_cast<unsigned char>(character)].text());
});

}  // namespace

KeyMatcher::KeyMatcher(TerminalCharset& charset)
    : charset_(charset), isCp1251_(charset.isCp1251()) {
  if (charset.isCp1251() || !charset.decodesByTable()) return;
  if (charset.isUtf8()) {
    spelledKeys_ = &kUtf8Keys;
    return;
  }
  // A key the terminal cannot show, or longer than the index holds, is left to decoding.
  builtKeys_ =
      indexSpelledKeys(SignTable, [&](char character) { return charset.spellingOf(character); });
  if (builtKeys_) spelledKeys_ = &*builtKeys_;
}

std::string_view KeyMatcher::decoded(std::string_view bytes) {
  if (!charset_.decode(bytes, decoded_)) return {};
  return decoded_;
}

}  // namespace starsign

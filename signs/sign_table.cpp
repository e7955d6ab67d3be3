#include "signs/sign_table.h"

#include "signs/key_index.h"
#include "signs/sign_rows.h"

namespace starsign {

constexpr std::array<SignRow, kKeyCount> SignTable = sign_rows::buildSignTable();

namespace {

constexpr std::array<std::string_view, kKeyCount> keysOf(
    const std::array<SignRow, kKeyCount>& rows) {
  std::array<std::string_view, kKeyCount> keys{};
  for (std::size_t row = 0; row < rows.size(); ++row) keys[row] = rows[row].key.text();
  return keys;
}

// The keys differ, so a key found by the index is the one a scan in table order finds.
constexpr KeyIndex kKeyIndex = *KeyIndex::build(keysOf(SignTable));

}  // namespace

std::optional<FixedText> findAnswer(std::string_view token) {
  const std::optional<std::uint16_t> row = kKeyIndex.find(token);
  if (!row) return std::nullopt;
  return SignTable[*row].answer;
}

}  // namespace starsign

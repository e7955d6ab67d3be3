// The star signs: which typed date belongs to which sign, and the text that answers it.
//
// Keys and answers are CP1251 byte strings. A key is a day number from 1 to 31 without a
// leading zero, followed at once by a month's name in the nominative, lower case:
// "21март", "1апрель". Every month has all 31 days, so there are 12 * 31 keys.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "signs/fixed_text.h"

namespace starsign {

inline constexpr std::size_t kDaysInEveryMonth = 31;
inline constexpr std::size_t kKeyCount = 12 * kDaysInEveryMonth;

// Long enough for the longest key, "31сентябрь" (10 bytes).
inline constexpr std::size_t kLongestKey = 10;

struct DateKey {
  std::array<char, kLongestKey> bytes{};
  std::size_t size = 0;

  constexpr std::string_view text() const { return {bytes.data(), size}; }
};

inline constexpr std::size_t kSignCount = 12;

struct SignRow {
  DateKey key;
  FixedText answer;
};

// The rows follow the year from 21 March to 20 March; each sign owns one unbroken run.
extern const std::array<SignRow, kKeyCount> SignTable;

// A token's CP1251 bytes on their way to findAnswer. Made from any text, it is looked up;
// made by the table from one of its rows (keyOfRow), it is known to be that row's key and is
// answered at once. No other view can claim a row.
class KeyView {
 public:
  // The empty text, no key.
  constexpr KeyView() = default;
  constexpr explicit KeyView(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }
  // The row whose key this is, where the table made the view; null otherwise.
  constexpr const SignRow* row() const { return row_; }

 private:
  friend KeyView keyOfRow(std::size_t row);
  constexpr explicit KeyView(const SignRow& row) : text_(row.key.text()), row_(&row) {}

  std::string_view text_;
  const SignRow* row_ = nullptr;
};

// The key of SignTable[row], as a view that findAnswer answers without looking it up.
inline KeyView keyOfRow(std::size_t row) {
  return KeyView(SignTable[row]);
}

// The answer of the row whose key is exactly `token` (same length, same bytes), or nothing
// when no key is.
std::optional<FixedText> findAnswer(std::string_view token);

inline std::optional<FixedText> findAnswer(const KeyView& token) {
  if (const SignRow* const row = token.row()) return row->answer;
  return findAnswer(token.text());
}

}  // namespace starsign

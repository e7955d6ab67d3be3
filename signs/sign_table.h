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

// The answer of the row whose key is exactly `token` (same length, same bytes), or nothing
// when no key is.
std::optional<FixedText> findAnswer(std::string_view token);

}  // namespace starsign

// How the rows of SignTable are made, while compiling: the dates of a year where every
// month has 31 days, from 21 March on, each with the answer of the sign whose run it is in.
// A header, so that other parts can spell the keys in their own charset while compiling.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "signs/cp1251.h"
#include "signs/fixed_text.h"
#include "signs/sign_table.h"

namespace starsign::sign_rows {

// Calendar order: kMonthNames[0] is January.
constexpr std::array<std::string_view, 12> kMonthNames = {
    cp1251<u8"январь">,   cp1251<u8"февраль">, cp1251<u8"март">,   cp1251<u8"апрель">,
    cp1251<u8"май">,      cp1251<u8"июнь">,    cp1251<u8"июль">,   cp1251<u8"август">,
    cp1251<u8"сентябрь">, cp1251<u8"октябрь">, cp1251<u8"ноябрь">, cp1251<u8"декабрь">,
};

constexpr int kMarch = 3;

struct Date {
  int day;
  int month;  // 1 is January

  constexpr bool operator==(const Date&) const = default;

  // The next date in a year where every month has 31 days.
  constexpr Date next() const {
    if (day < static_cast<int>(kDaysInEveryMonth)) return {day + 1, month};
    return {1, month % 12 + 1};
  }
};

// Each sign's run starts at its first date and ends on the day before the next run starts;
// the last run ends on the day before the first one starts.
struct SignRun {
  std::string_view answer;
  Date first;
};

constexpr std::array<SignRun, kSignCount> kRuns = {{
    {cp1251<u8"Oven">, {21, 3}},          // Aries
    {cp1251<u8"ВЫ ТЕЛЕЦ">, {21, 4}},      // Taurus
    {cp1251<u8"Вы Близнецы">, {22, 5}},   // Gemini
    {cp1251<u8"Вы Рак">, {22, 6}},        // Cancer
    {cp1251<u8"Вы Лев">, {23, 7}},        // Leo
    {cp1251<u8"Вы Дева">, {24, 8}},       // Virgo
    {cp1251<u8"Вы Весы">, {24, 9}},       // Libra
    {cp1251<u8"Вы Скорпион">, {24, 10}},  // Scorpio
    {cp1251<u8"ВЫ Стрелец">, {23, 11}},   // Sagittarius
    {cp1251<u8"Вы Козерог">, {22, 12}},   // Capricorn
    {cp1251<u8"Вы Водолей">, {21, 1}},    // Aquarius
    {cp1251<u8"Вы Рыбы">, {19, 2}},       // Pisces
}};

constexpr DateKey keyOf(Date date) {
  DateKey key;
  if (date.day >= 10) key.bytes[key.size++] = static_cast<char>('0' + date.day / 10);
  key.bytes[key.size++] = static_cast<char>('0' + date.day % 10);
  for (const char letter : kMonthNames[static_cast<std::size_t>(date.month - 1)]) {
    key.bytes[key.size++] = letter;
  }
  return key;
}

// Consteval, so that each answer can be made a FixedText of its run's text.
consteval std::array<SignRow, kKeyCount> buildSignTable() {
  std::array<SignRow, kKeyCount> table{};
  std::size_t run = 0;
  Date date = kRuns.front().first;
  for (SignRow& row : table) {
    if (run + 1 < kRuns.size() && date == kRuns[run + 1].first) ++run;
    row = {keyOf(date), FixedText(kRuns[run].answer)};
    date = date.next();
  }
  return table;
}

static_assert(kRuns.front().first == Date{21, kMarch}, "the table's year starts on 21 March");

}  // namespace starsign::sign_rows

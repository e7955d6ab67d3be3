#include "signs/sign_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "signs/cp1251.h"

namespace starsign {
namespace {

struct KeyRun {
  std::string_view answer;
  std::string_view firstKey;
  std::string_view lastKey;
  std::size_t keys;
};

// The signs as a reader of a calendar knows them, written out rather than derived.
const std::vector<KeyRun> kExpectedRuns = {
    {u8"Oven"_cp1251, u8"21март"_cp1251, u8"20апрель"_cp1251, 31},
    {u8"ВЫ ТЕЛЕЦ"_cp1251, u8"21апрель"_cp1251, u8"21май"_cp1251, 32},
    {u8"Вы Близнецы"_cp1251, u8"22май"_cp1251, u8"21июнь"_cp1251, 31},
    {u8"Вы Рак"_cp1251, u8"22июнь"_cp1251, u8"22июль"_cp1251, 32},
    {u8"Вы Лев"_cp1251, u8"23июль"_cp1251, u8"23август"_cp1251, 32},
    {u8"Вы Дева"_cp1251, u8"24август"_cp1251, u8"23сентябрь"_cp1251, 31},
    {u8"Вы Весы"_cp1251, u8"24сентябрь"_cp1251, u8"23октябрь"_cp1251, 31},
    {u8"Вы Скорпион"_cp1251, u8"24октябрь"_cp1251, u8"22ноябрь"_cp1251, 30},
    {u8"ВЫ Стрелец"_cp1251, u8"23ноябрь"_cp1251, u8"21декабрь"_cp1251, 30},
    {u8"Вы Козерог"_cp1251, u8"22декабрь"_cp1251, u8"20январь"_cp1251, 30},
    {u8"Вы Водолей"_cp1251, u8"21январь"_cp1251, u8"18февраль"_cp1251, 29},
    {u8"Вы Рыбы"_cp1251, u8"19февраль"_cp1251, u8"20март"_cp1251, 33},
};

TEST(SignTable, RunsFollowTheYearFromTwentyFirstMarch) {
  std::vector<KeyRun> runs;
  for (const SignRow& row : SignTable) {
    if (runs.empty() || runs.back().answer != row.answer) {
      runs.push_back({row.answer, row.key.text(), row.key.text(), 0});
    }
    runs.back().lastKey = row.key.text();
    ++runs.back().keys;
  }
  ASSERT_EQ(runs.size(), kExpectedRuns.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    EXPECT_EQ(runs[i].answer, kExpectedRuns[i].answer);
    EXPECT_EQ(runs[i].firstKey, kExpectedRuns[i].firstKey);
    EXPECT_EQ(runs[i].lastKey, kExpectedRuns[i].lastKey);
    EXPECT_EQ(runs[i].keys, kExpectedRuns[i].keys);
  }
}

TEST(SignTable, EveryDayOneToThirtyOneOfEveryMonthIsAKeyOnce) {
  const std::vector<std::string> months = {
      std::string(u8"январь"_cp1251),  std::string(u8"февраль"_cp1251),
      std::string(u8"март"_cp1251),    std::string(u8"апрель"_cp1251),
      std::string(u8"май"_cp1251),     std::string(u8"июнь"_cp1251),
      std::string(u8"июль"_cp1251),    std::string(u8"август"_cp1251),
      std::string(u8"сентябрь"_cp1251), std::string(u8"октябрь"_cp1251),
      std::string(u8"ноябрь"_cp1251),  std::string(u8"декабрь"_cp1251)};
  std::set<std::string> expected;
  for (const auto& month : months) {
    for (int day = 1; day <= 31; ++day) expected.insert(std::to_string(day) + month);
  }
  std::set<std::string> keys;
  for (const SignRow& row : SignTable) keys.insert(std::string(row.key.text()));
  EXPECT_EQ(keys, expected);
}

TEST(FindAnswer, AnswersEveryKeyWithItsRowsText) {
  for (const SignRow& row : SignTable) {
    EXPECT_EQ(findAnswer(row.key.text()), row.answer) << row.key.text();
  }
}

TEST(FindAnswer, AnswersTheDaysAtEachEdgeOfARun) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {u8"21март"_cp1251, u8"Oven"_cp1251},
      {u8"20апрель"_cp1251, u8"Oven"_cp1251},
      {u8"21апрель"_cp1251, u8"ВЫ ТЕЛЕЦ"_cp1251},
      {u8"31апрель"_cp1251, u8"ВЫ ТЕЛЕЦ"_cp1251},
      {u8"22май"_cp1251, u8"Вы Близнецы"_cp1251},
      {u8"22июль"_cp1251, u8"Вы Рак"_cp1251},
      {u8"23июль"_cp1251, u8"Вы Лев"_cp1251},
      {u8"24август"_cp1251, u8"Вы Дева"_cp1251},
      {u8"31ноябрь"_cp1251, u8"ВЫ Стрелец"_cp1251},
      {u8"20январь"_cp1251, u8"Вы Козерог"_cp1251},
      {u8"21январь"_cp1251, u8"Вы Водолей"_cp1251},
      {u8"18февраль"_cp1251, u8"Вы Водолей"_cp1251},
      {u8"31февраль"_cp1251, u8"Вы Рыбы"_cp1251},
      {u8"20март"_cp1251, u8"Вы Рыбы"_cp1251},
  };
  for (const auto& [token, answer] : cases) EXPECT_EQ(findAnswer(token), answer) << token;
}

TEST(FindAnswer, NearMissesGetNoAnswer) {
  const std::vector<std::string> nearMisses = {
      std::string(u8"32март"_cp1251),          // no day 32
      std::string(u8"0март"_cp1251),           // no day 0
      std::string(u8"01март"_cp1251),          // leading zero
      std::string(u8"21Март"_cp1251),          // capital letter
      std::string(u8"21МАРТ"_cp1251),          // all capitals
      std::string(u8"21марта"_cp1251),         // genitive
      std::string(u8"21 март"_cp1251),         // space inside
      std::string(u8"март21"_cp1251),          // month before day
      std::string(u8"21мар"_cp1251),           // prefix of a key
      std::string(u8"21мартт"_cp1251),         // key plus a letter
      std::string(u8"+21март"_cp1251),         // sign
      std::string(u8"21март"_cp1251) + '\0',   // trailing zero byte
      std::string("21march"),                   // Latin month name
      std::string(),                            // empty
  };
  for (const auto& token : nearMisses) EXPECT_EQ(findAnswer(token), std::nullopt) << token;
}

}  // namespace
}  // namespace starsign

/*
 * Checks the compile-time table against a calendar written out by hand, then checks that lookups
 * agree with the table. The first tests walk the rows in order, folding them into runs of equal
 * answers, and compare the keys with a set built from day numbers and month names. The later ones
 * send tokens through findAnswer, both as plain bytes and as KeyView, and expect the answer of the
 * matching row or nothing. SignTable is constant, so the tests share no changing state and can run
 * in any order.
 */
#include "signs/sign_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "signs/cp1251.h"

namespace starsign {
namespace {

// A stretch of neighbouring rows with one answer. Both end keys belong to it, so 21 March to 20
// April counts 11 + 20 = 31 keys in a year of 31-day months.
struct KeyRun {
  std::string_view answer;
  std::string_view firstKey;
  std::string_view lastKey;
  std::size_t keys;
};

// The signs as a reader of a calendar knows them, written out rather than derived.
const std::vector<KeyRun> kExpectedRuns = {
    {cp1251<u8"Oven">, cp1251<u8"21март">, cp1251<u8"20апрель">, 31},
    {cp1251<u8"ВЫ ТЕЛЕЦ">, cp1251<u8"21апрель">, cp1251<u8"21май">, 32},
    {cp1251<u8"Вы Близнецы">, cp1251<u8"22май">, cp1251<u8"21июнь">, 31},
    {cp1251<u8"Вы Рак">, cp1251<u8"22июнь">, cp1251<u8"22июль">, 32},
    {cp1251<u8"Вы Лев">, cp1251<u8"23июль">, cp1251<u8"23август">, 32},
    {cp1251<u8"Вы Дева">, cp1251<u8"24август">, cp1251<u8"23сентябрь">, 31},
    {cp1251<u8"Вы Весы">, cp1251<u8"24сентябрь">, cp1251<u8"23октябрь">, 31},
    {cp1251<u8"Вы Скорпион">, cp1251<u8"24октябрь">, cp1251<u8"22ноябрь">, 30},
    {cp1251<u8"ВЫ Стрелец">, cp1251<u8"23ноябрь">, cp1251<u8"21декабрь">, 30},
    {cp1251<u8"Вы Козерог">, cp1251<u8"22декабрь">, cp1251<u8"20январь">, 30},
    {cp1251<u8"Вы Водолей">, cp1251<u8"21январь">, cp1251<u8"18февраль">, 29},
    {cp1251<u8"Вы Рыбы">, cp1251<u8"19февраль">, cp1251<u8"20март">, 33},
};

TEST(SignTable, RunsFollowTheYearFromTwentyFirstMarch) {
  std::vector<KeyRun> runs;
  for (const SignRow& row : SignTable) {
    // A change of answer opens a run, so a sign whose rows were split in two would appear twice
    // and make the number of runs wrong. The count starts at 0 because the opening row is counted
    // below like the others.
    if (runs.empty() || runs.back().answer != row.answer.text()) {
      runs.push_back({row.answer.text(), row.key.text(), row.key.text(), 0});
    }
    runs.back().lastKey = row.key.text();
    ++runs.back().keys;
  }
  // Must stop the test on a mismatch: the loop runs to runs.size() and would index past the end of
  // kExpectedRuns if there were more runs than expected.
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
      std::string(cp1251<u8"январь">),   std::string(cp1251<u8"февраль">),
      std::string(cp1251<u8"март">),     std::string(cp1251<u8"апрель">),
      std::string(cp1251<u8"май">),      std::string(cp1251<u8"июнь">),
      std::string(cp1251<u8"июль">),     std::string(cp1251<u8"август">),
      std::string(cp1251<u8"сентябрь">), std::string(cp1251<u8"октябрь">),
      std::string(cp1251<u8"ноябрь">),   std::string(cp1251<u8"декабрь">)};
  std::set<std::string> expected;
  for (const auto& month : months) {
    for (int day = 1; day <= 31; ++day) expected.insert(std::to_string(day) + month);
  }
  // A set drops duplicates, yet equality still proves that no key repeats: the table has 372 rows
  // and 372 keys are expected, so one repeated key would leave at most 371 here.
  std::set<std::string> keys;
  for (const SignRow& row : SignTable) keys.insert(std::string(row.key.text()));
  EXPECT_EQ(keys, expected);
}

// The text of the answer to `token`, or nothing.
std::optional<std::string_view> answerTo(std::string_view token) {
  // The view returned below outlives this local, because a FixedText points at bytes that last for
  // the whole run.
  const std::optional<FixedText> answer = findAnswer(token);
  if (!answer) return std::nullopt;
  return answer->text();
}

TEST(FindAnswer, AnswersEveryKeyWithItsRowsText) {
  for (const SignRow& row : SignTable) {
    const std::optional<FixedText> answer = findAnswer(row.key.text());
    ASSERT_TRUE(answer) << row.key.text();
    // Identity, not equal text: the answer must be the row's own bytes in their own place, which a
    // copy with the same letters would fail.
    EXPECT_TRUE(answer->isSameAs(row.answer)) << row.key.text();
  }
}

TEST(FindAnswer, AnswersTheDaysAtEachEdgeOfARun) {
  // Days that no calendar has are keys too and belong to the run they fall in: 31 April comes ten
  // rows after 21 April, so it gets the same answer.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {cp1251<u8"21март">, cp1251<u8"Oven">},
      {cp1251<u8"20апрель">, cp1251<u8"Oven">},
      {cp1251<u8"21апрель">, cp1251<u8"ВЫ ТЕЛЕЦ">},
      {cp1251<u8"31апрель">, cp1251<u8"ВЫ ТЕЛЕЦ">},
      {cp1251<u8"22май">, cp1251<u8"Вы Близнецы">},
      {cp1251<u8"22июль">, cp1251<u8"Вы Рак">},
      {cp1251<u8"23июль">, cp1251<u8"Вы Лев">},
      {cp1251<u8"24август">, cp1251<u8"Вы Дева">},
      {cp1251<u8"31ноябрь">, cp1251<u8"ВЫ Стрелец">},
      {cp1251<u8"20январь">, cp1251<u8"Вы Козерог">},
      {cp1251<u8"21январь">, cp1251<u8"Вы Водолей">},
      {cp1251<u8"18февраль">, cp1251<u8"Вы Водолей">},
      {cp1251<u8"31февраль">, cp1251<u8"Вы Рыбы">},
      {cp1251<u8"20март">, cp1251<u8"Вы Рыбы">},
  };
  for (const auto& [token, answer] : cases) EXPECT_EQ(answerTo(token), answer) << token;
}

TEST(FindAnswer, AnswersTheTablesOwnKeyViewByItsRowAndLooksAnyOtherUp) {
  for (std::size_t row = 0; row < kKeyCount; ++row) {
    const SignRow& expected = SignTable[row];
    const KeyView own = keyOfRow(row);
    EXPECT_EQ(own.row(), &expected) << row;
    EXPECT_EQ(own.text(), expected.key.text()) << row;
    // The same bytes as any other view, even where the table keeps them, claim no row.
    const std::string copy(expected.key.text());
    // The copy of `own` in this list keeps its row pointer and is answered from it, while the
    // other two carry no row and go through the index. All three must reach the same answer.
    for (const KeyView& view : {own, KeyView(expected.key.text()), KeyView(copy)}) {
      const std::optional<FixedText> answer = findAnswer(view);
      ASSERT_TRUE(answer) << row;
      EXPECT_TRUE(answer->isSameAs(expected.answer)) << row;
    }
    EXPECT_EQ(KeyView(copy).row(), nullptr) << row;
  }
  // The empty view is turned away by its length before any byte is read. The other token has six
  // bytes, a length that real keys have, so it takes the comparison with a stored key or an empty
  // slot to refuse it.
  for (const std::string_view text : {std::string_view(), cp1251<u8"32март">}) {
    EXPECT_EQ(KeyView(text).row(), nullptr);
    EXPECT_FALSE(findAnswer(KeyView(text)));
  }
}

TEST(FindAnswer, NearMissesGetNoAnswer) {
  // Apart from the empty one, these tokens are 5 to 7 bytes long, within the 4 to 10 of real keys,
  // so the length bounds alone refuse none of them. The zero byte is appended to a std::string
  // because it then counts towards the size, making 7 bytes against the key's 6.
  const std::vector<std::string> nearMisses = {
      std::string(cp1251<u8"32март">),         // no day 32
      std::string(cp1251<u8"0март">),          // no day 0
      std::string(cp1251<u8"01март">),         // leading zero
      std::string(cp1251<u8"21Март">),         // capital letter
      std::string(cp1251<u8"21МАРТ">),         // all capitals
      std::string(cp1251<u8"21марта">),        // genitive
      std::string(cp1251<u8"21 март">),        // space inside
      std::string(cp1251<u8"март21">),         // month before day
      std::string(cp1251<u8"21мар">),          // prefix of a key
      std::string(cp1251<u8"21мартт">),        // key plus a letter
      std::string(cp1251<u8"+21март">),        // sign
      std::string(cp1251<u8"21март">) + '\0',  // trailing zero byte
      std::string("21march"),                  // Latin month name
      std::string(),                           // empty
  };
  for (const auto& token : nearMisses) EXPECT_EQ(answerTo(token), std::nullopt) << token;
}

}  // namespace
}  // namespace starsign

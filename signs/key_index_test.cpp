#include "signs/key_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starsign {
namespace {

constexpr std::size_t kRoomy = KeyIndex::kLongestKey;

// The keys spelled another way, as a terminal's charset would: each byte as two, which
// makes them longer than any CP1251 key and gives the hash other bytes to work with.
std::vector<std::string> spelledKeys() {
  std::vector<std::string> keys;
  for (const SignRow& row : SignTable) {
    std::string key;
    for (const char byte : row.key.text()) key += {'\xd0', byte};
    keys.push_back(key);
  }
  return keys;
}

std::array<std::string_view, kKeyCount> viewsOf(const std::vector<std::string>& keys) {
  std::array<std::string_view, kKeyCount> views{};
  for (std::size_t key = 0; key < kKeyCount; ++key) views[key] = keys[key];
  return views;
}

TEST(KeyIndex, FindsEveryKeyByItsNumberAndNothingThatDiffersByOneByte) {
  const std::vector<std::string> keys = spelledKeys();
  const auto index = KeyIndex::build(viewsOf(keys));
  ASSERT_TRUE(index);
  for (std::size_t key = 0; key < kKeyCount; ++key) {
    EXPECT_EQ(index->find(keys[key]), key) << key;
    for (std::size_t at = 0; at < keys[key].size(); ++at) {
      std::string nearMiss = keys[key];
      nearMiss[at] = static_cast<char>(nearMiss[at] ^ 0x80);  // never another key's byte
      EXPECT_EQ(index->find(nearMiss), std::nullopt) << key << " changed at " << at;
    }
    EXPECT_EQ(index->find(keys[key].substr(1)), std::nullopt) << key;
    EXPECT_EQ(index->find(keys[key] + keys[key].back()), std::nullopt) << key;
  }
  for (const std::string& token :
       std::vector<std::string>{"", "1", "12", "123", std::string(kRoomy + 1, '1')}) {
    EXPECT_EQ(index->find(token), std::nullopt) << token.size();
  }
}

TEST(KeyIndex, FindsKeysOfEverySizeItHoldsAndNothingThatDiffersByOneByte) {
  // Every size from four to 24 bytes, so that each way of laying the three words over a
  // key is used: a key's number, then one letter repeated up to its size.
  std::vector<std::string> keys;
  for (std::size_t key = 0; key < kKeyCount; ++key) {
    std::string text = std::to_string(key);
    const std::size_t size = KeyIndex::kShortestKey + key % (kRoomy - KeyIndex::kShortestKey + 1);
    text.resize(size, static_cast<char>('a' + key % 26));
    keys.push_back(text);
  }
  const auto index = KeyIndex::build(viewsOf(keys));
  ASSERT_TRUE(index);
  for (std::size_t key = 0; key < kKeyCount; ++key) {
    EXPECT_EQ(index->find(keys[key]), key) << keys[key];
    for (std::size_t at = 0; at < keys[key].size(); ++at) {
      std::string nearMiss = keys[key];
      nearMiss[at] = static_cast<char>(nearMiss[at] ^ 0x80);
      EXPECT_EQ(index->find(nearMiss), std::nullopt) << keys[key] << " changed at " << at;
    }
  }
}

TEST(KeyIndex, RefusesKeysItCannotHold) {
  struct Case {
    const char* what;
    std::size_t key;
    std::string spelling;
  };
  const std::vector<Case> cases = {
      {"two keys the same", 1, spelledKeys()[0]},
      {"a key shorter than four bytes", 7, "abc"},
      {"a key longer than the room for it", 7, std::string(kRoomy + 1, 'a')},
  };
  for (const auto& [what, key, spelling] : cases) {
    std::vector<std::string> keys = spelledKeys();
    keys[key] = spelling;
    EXPECT_FALSE(KeyIndex::build(viewsOf(keys))) << what;
  }
}

}  // namespace
}  // namespace starsign

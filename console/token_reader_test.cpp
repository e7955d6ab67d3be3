#include "console/token_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace starsign {
namespace {

// Hands out `input` in reads of the given sizes, the last size repeating.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string input, std::vector<std::size_t> sizes)
      : input_(std::move(input)), sizes_(std::move(sizes)) {}

  std::size_t read(std::span<char> buffer) override {
    const std::size_t size = sizes_[std::min(reads_++, sizes_.size() - 1)];
    const std::size_t count = std::min({size, buffer.size(), input_.size() - offset_});
    std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(offset_), count, buffer.begin());
    offset_ += count;
    return count;
  }

 private:
  std::string input_;
  std::vector<std::size_t> sizes_;
  std::size_t reads_ = 0;
  std::size_t offset_ = 0;
};

std::vector<std::string> allTokens(ByteSource& source, std::size_t longestKept = 64) {
  TokenReader reader(source, longestKept);
  std::vector<std::string> tokens;
  while (const auto token = reader.next()) tokens.emplace_back(token->kept);
  return tokens;
}

// The kept bytes of the next token, or nothing at the end, so that a missing token fails
// the check rather than the test program.
std::optional<std::string> nextKept(TokenReader& reader) {
  const auto token = reader.next();
  if (!token) return std::nullopt;
  return std::string(token->kept);
}

TEST(TokenReader, SplitsAtTheSixWhiteSpaceBytesOnly) {
  // NUL, DEL, 0x85 (NEL in Latin-1) and 0xA0 (no-break space in CP1251) are token bytes.
  const std::string input = std::string("a b\tc\nd\ve\ff\rg h\0i j\x7fk \x85l m\xa0n", 28);
  ChunkedSource source(input, {1024});
  EXPECT_EQ(allTokens(source),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", std::string("h\0i", 3),
                                      "j\x7fk", "\x85l", "m\xa0n"}));
}

TEST(TokenReader, SplitsAtWhiteSpaceOnlyWhereverInATokenAByteLies) {
  // The scan takes several bytes at a time: every byte value, at every place in a word.
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    for (std::size_t at = 0; at < 20; ++at) {
      const std::string before(at, 'x');
      const std::string after(19 - at, 'y');
      ChunkedSource source(before + byte + after, {1024});
      std::vector<std::string> expected{before + byte + after};
      if (isTokenSpace(byte)) expected = {before, after};
      std::erase(expected, "");
      EXPECT_EQ(allTokens(source), expected) << "byte " << value << " at " << at;
    }
  }
}

// The tokens of `input`, split a byte at a time.
std::vector<std::string> splitByteByByte(const std::string& input) {
  std::vector<std::string> tokens;
  bool inToken = false;
  for (const char byte : input) {
    if (isTokenSpace(byte)) {
      inToken = false;
    } else {
      if (!inToken) tokens.emplace_back();
      tokens.back() += byte;
      inToken = true;
    }
  }
  return tokens;
}

TEST(TokenReader, SkipsWhiteSpaceOfAnyLengthUpToWhateverByteFollows) {
  // White space is skipped several bytes at a time: runs of every length to past two
  // words, each followed by every byte value, read whole and in reads that end anywhere
  // in the run.
  const std::string spaces = " \t\n\v\f\r";
  for (const std::size_t readSize :
       {std::size_t{1024}, std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{9}}) {
    for (std::size_t length = 0; length <= 20; ++length) {
      std::string run;
      for (std::size_t at = 0; at < length; ++at) run += spaces[at % spaces.size()];
      for (int value = 0; value < 256; ++value) {
        const std::string input = "a" + run + static_cast<char>(value) + "z" + run;
        ChunkedSource source(input, {readSize});
        EXPECT_EQ(allTokens(source), splitByteByByte(input))
            << "reads of " << readSize << ", " << length << " bytes of white space, then byte "
            << value;
      }
    }
  }
}

TEST(TokenReader, TakesTokensLeftOnALineOneAtATimeAndEndsWithTheInput) {
  ChunkedSource source("  \r\n22\xe8\xfe\xed\xfc \t 23\xe8\xfe\xeb\xfc\r\n\n  ", {1024});
  TokenReader reader(source, 64);
  EXPECT_EQ(nextKept(reader), "22\xe8\xfe\xed\xfc");
  EXPECT_EQ(nextKept(reader), "23\xe8\xfe\xeb\xfc");
  EXPECT_EQ(reader.next(), std::nullopt);
  EXPECT_EQ(reader.next(), std::nullopt);  // the end stays the end
}

// Gives `before`, then the end of the input once, then `after`: a terminal where a
// Ctrl+D is typed between them.
class EndBetween final : public ByteSource {
 public:
  EndBetween(std::string before, std::string after)
      : parts_{std::move(before), "", std::move(after)} {}
  std::size_t read(std::span<char> buffer) override {
    if (reads_ == parts_.size()) return 0;
    const std::string& part = parts_[reads_++];
    return static_cast<std::size_t>(std::copy(part.begin(), part.end(), buffer.begin()) -
                                    buffer.begin());
  }

 private:
  std::array<std::string, 3> parts_;
  std::size_t reads_ = 0;
};

TEST(TokenReader, ReadsNothingMoreOnceTheInputHasEnded) {
  EndBetween source("21\xec\xe0\xf0\xf2\n", "22\xec\xe0\xf0\xf2\n");
  TokenReader reader(source, 64);
  EXPECT_EQ(nextKept(reader), "21\xec\xe0\xf0\xf2");
  EXPECT_EQ(reader.next(), std::nullopt);
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(TokenReader, TokenEndingTheInputWithoutWhiteSpaceIsWhole) {
  ChunkedSource source("x 21\xec\xe0\xf0\xf2", {1024});
  EXPECT_EQ(allTokens(source), (std::vector<std::string>{"x", "21\xec\xe0\xf0\xf2"}));
}

TEST(TokenReader, EmptyAndBlankInputHoldNoToken) {
  for (const std::string input : {"", " ", "\n\n\r\n\t \v\f"}) {
    ChunkedSource source(input, {1024});
    EXPECT_TRUE(allTokens(source).empty()) << input.size();
  }
}

TEST(TokenReader, ReadsOfAnySizeGiveTheSameTokens) {
  const std::string input = " 21\xec\xe0\xf0\xf2  1\xe0\xef\xf0\xe5\xeb\xfc\n\nabc\tdefgh ij ";
  ChunkedSource whole(input, {input.size()});
  const auto expected = allTokens(whole);
  for (const std::vector<std::size_t>& sizes :
       {std::vector<std::size_t>{1}, {2}, {3}, {5, 1}, {7}, {1, 64 * 1024}}) {
    ChunkedSource source(input, sizes);
    EXPECT_EQ(allTokens(source), expected) << "first read size " << sizes.front();
  }
}

TEST(TokenReader, BytesReadAheadComeAfterThoseUnreadAndBeforeTheSourcesNext) {
  // Reads as a terminal gives them: a line, then what a key wait takes, then the rest.
  ChunkedSource source("21a 21b\n22a\n23a\n24a\n", {8, 4, 100});
  TokenReader reader(source, 64);
  EXPECT_EQ(nextKept(reader), "21a");
  EXPECT_EQ(reader.unread(), " 21b\n");
  EXPECT_EQ(reader.readAhead(source), 4u);
  EXPECT_EQ(reader.unread(), " 21b\n22a\n");
  EXPECT_EQ(nextKept(reader), "21b");
  EXPECT_EQ(nextKept(reader), "22a");
  EXPECT_EQ(nextKept(reader), "23a");
  EXPECT_EQ(nextKept(reader), "24a");
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(TokenReader, BytesForgottenAreNoPartOfTheNextToken) {
  ChunkedSource source("21a\nkz c", {4, 2, 100});
  TokenReader reader(source, 64);
  EXPECT_EQ(nextKept(reader), "21a");
  EXPECT_EQ(reader.readAhead(source), 2u);
  reader.forgetLast(1);
  EXPECT_EQ(reader.unread(), "\nk");
  EXPECT_EQ(nextKept(reader), "k");  // ends where the forgotten byte was: at the next read
  EXPECT_EQ(nextKept(reader), "c");
}

TEST(TokenReader, TheEndMetReadingAheadOrAfterAWordIsSeen) {
  ChunkedSource ahead("21a\n", {100});
  TokenReader reader(ahead, 64);
  EXPECT_EQ(nextKept(reader), "21a");
  EXPECT_FALSE(reader.endSeen());
  EXPECT_EQ(reader.readAhead(ahead), 0u);
  EXPECT_TRUE(reader.endSeen());
  EXPECT_EQ(reader.next(), std::nullopt);

  ChunkedSource ranInto("21a", {100});  // the word ends only with the input
  TokenReader after(ranInto, 64);
  EXPECT_EQ(nextKept(after), "21a");
  EXPECT_TRUE(after.endSeen());
}

TEST(TokenReader, AFullBlockReadsNothingAheadAndIsNoEnd) {
  const std::size_t block = 64 * 1024;
  ChunkedSource source("a" + std::string(block - 1, ' ') + "b c", {block, 1, 100});
  TokenReader reader(source, 64);
  EXPECT_EQ(nextKept(reader), "a");
  EXPECT_EQ(reader.readAhead(source), 1u);  // the room the first token left
  EXPECT_EQ(reader.readAhead(source), 0u);
  EXPECT_FALSE(reader.endSeen());
  EXPECT_EQ(nextKept(reader), "b");
  EXPECT_EQ(nextKept(reader), "c");
}

TEST(TokenReader, KeepsTheFirstBytesOfALongTokenAndSaysItWentOn) {
  const std::size_t longestKept = 8;
  struct Case {
    std::size_t length;
    bool whole;
  };
  // Read whole, or three bytes at a time, so that the token runs on from block to block
  // while its first part still fits.
  for (const std::size_t firstRead : {std::size_t{4096}, std::size_t{3}}) {
    for (const Case c : {Case{7, true}, Case{8, true}, Case{9, false}, Case{100000, false}}) {
      ChunkedSource source(std::string(c.length, 'x') + " next", {firstRead, 3});
      TokenReader reader(source, longestKept);
      const auto token = reader.next();
      ASSERT_TRUE(token);
      EXPECT_EQ(token->kept, std::string(std::min(c.length, longestKept), 'x')) << c.length;
      EXPECT_EQ(token->whole, c.whole) << c.length << " read " << firstRead << " first";
      EXPECT_EQ(nextKept(reader), "next") << c.length;
    }
  }
}

// Yields a huge token without ever holding it, so the test itself stays small.
class EndlessToken final : public ByteSource {
 public:
  explicit EndlessToken(std::size_t length) : left_(length) {}
  std::size_t read(std::span<char> buffer) override {
    if (left_ == 0) {
      if (sentTail_) return 0;
      sentTail_ = true;
      buffer[0] = '\n';
      return 1;
    }
    const std::size_t count = std::min(left_, buffer.size());
    std::fill_n(buffer.begin(), count, '\xe0');
    left_ -= count;
    return count;
  }

 private:
  std::size_t left_;
  bool sentTail_ = false;
};

TEST(TokenReader, ConsumesATwoHundredMegabyteTokenWhole) {
  EndlessToken source(200u << 20);
  TokenReader reader(source, 40);
  const auto token = reader.next();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->kept.size(), 40u);
  EXPECT_FALSE(token->whole);
  EXPECT_EQ(reader.next(), std::nullopt);
}

}  // namespace
}  // namespace starsign

// Token reading over any bytes: tokens are the maximal runs of non-white-space bytes, they
// and the white space between them make up the whole input in order, a kept prefix is
// exactly the token's first bytes, and how the input is split into reads changes nothing.
//
// Input: the first four bytes give the sizes of the reads (1 to 256), the rest is read.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/posix/key_matcher.h"
#include "tests/fuzz/fuzz_check.h"

namespace starsign::fuzz {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

struct ReadToken {
  std::string kept;
  bool whole;

  bool operator==(const ReadToken&) const = default;
};

std::vector<ReadToken> readAll(std::string_view text, std::span<const std::size_t> readSizes,
                               std::size_t longestKept) {
  SplitSource source(text, readSizes);
  TokenReader reader(source, longestKept);
  std::vector<ReadToken> tokens;
  while (const auto token = reader.next()) {
    tokens.push_back({std::string(token->kept), token->whole});
  }
  return tokens;
}

// Walks the input: white space, a token, white space, ... must spell it out to the end.
void requireTokensSpellInput(std::string_view text, const std::vector<ReadToken>& tokens) {
  std::size_t at = 0;
  for (const ReadToken& token : tokens) {
    require(token.whole, "a token shorter than the keep limit is kept whole");
    require(!token.kept.empty(), "a token is never empty");
    require(token.kept.find_first_of(kWhiteSpace) == std::string::npos,
            "no token holds a white-space byte");
    at = std::min(text.find_first_not_of(kWhiteSpace, at), text.size());
    require(text.substr(at, token.kept.size()) == token.kept, "tokens come in input order");
    at += token.kept.size();
    require(at == text.size() || kWhiteSpace.find(text[at]) != std::string_view::npos,
            "a token runs on to the next white space");
  }
  require(text.find_first_not_of(kWhiteSpace, at) == std::string_view::npos,
          "only white space follows the last token");
}

}  // namespace
}  // namespace starsign::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starsign::fuzz;
  if (size < 4) return 0;
  std::array<std::size_t, 4> fuzzedSizes{};
  for (std::size_t i = 0; i < fuzzedSizes.size(); ++i) fuzzedSizes[i] = 1 + std::size_t{data[i]};
  const std::string_view text = asText({data + 4, size - 4});

  const std::array<std::size_t, 1> byteByByte = {1};
  const std::array<std::size_t, 1> allAtOnce = {text.size() + 1};
  const std::size_t keepAll = text.size() + 1;

  const std::vector<ReadToken> whole = readAll(text, allAtOnce, keepAll);
  requireTokensSpellInput(text, whole);

  for (const std::span<const std::size_t> readSizes :
       {std::span<const std::size_t>(fuzzedSizes), std::span<const std::size_t>(byteByByte)}) {
    require(readAll(text, readSizes, keepAll) == whole, "read sizes do not change the tokens");
  }
  // Kept prefixes: as long as the program keeps, and the tightest limit there is.
  for (const std::size_t longestKept : {starsign::kLongestKeptToken, std::size_t{1}}) {
    std::vector<ReadToken> expected;
    for (const ReadToken& token : whole) {
      expected.push_back({token.kept.substr(0, longestKept), token.kept.size() <= longestKept});
    }
    require(readAll(text, fuzzedSizes, longestKept) == expected,
            "a kept token is the token's first bytes, whole exactly when it fits");
  }
  return 0;
}

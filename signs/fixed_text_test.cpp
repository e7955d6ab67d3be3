/*
 * Holds one text against others that share its address, its bytes, its size or none of these, and
 * asks the question from both sides, since identity has to be symmetric.
 */
#include "signs/fixed_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace starsign {
namespace {

// Two arrays, so that their equal bytes surely lie in two places.
constexpr char kTitle[] = "title";
constexpr char kCopy[] = "title";
constexpr FixedText kWhole{std::string_view(kTitle, 5)};

TEST(FixedText, IsTheSameTextOnlyWhereTheSameBytesLie) {
  struct Case {
    const char* what;
    FixedText other;
    bool same;
  };
  // Address and size are both needed: the four-byte start begins at the same address as kWhole but
  // has size 4, not 5.
  const std::vector<Case> cases = {
      {"another view of the same bytes", FixedText(std::string_view(kTitle, 5)), true},
      {"equal bytes elsewhere", FixedText(std::string_view(kCopy, 5)), false},
      {"its start, in the same place", FixedText(std::string_view(kTitle, 4)), false},
      {"its end", FixedText(std::string_view(kTitle + 1, 4)), false},
      {"the empty text", FixedText(), false},
  };
  for (const auto& [what, other, same] : cases) {
    EXPECT_EQ(kWhole.isSameAs(other), same) << what;
    EXPECT_EQ(other.isSameAs(kWhole), same) << what;
  }
}

}  // namespace
}  // namespace starsign

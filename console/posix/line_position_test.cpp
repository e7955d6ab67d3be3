/*
 * Runs lists of writes through a fresh LinePosition and checks where it then believes the cursor
 * stands. The writes of one case share its state, and nothing carries over to the next case.
 */
#include "console/posix/line_position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starsign {
namespace {

TEST(LinePosition, FollowsLineFeedsTextAndTheProgramsSequences) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    bool atLineStart;
  };
  // A write that ends inside a sequence checks that the state outlives the call: after
  // "prompt\n\x1b[3" the next write's '1' is still a parameter. Taken for text, it would turn the
  // expected true into false.
  const std::vector<Case> cases = {
      {"nothing written yet", {}, true},
      {"a line", {"title\n"}, true},
      {"an answer after a line", {"prompt\nOven"}, false},
      {"colours after an answer", {"Oven\x1b[31;106m\x1b[J"}, false},
      {"colours after a line", {"prompt\n\x1b[0m\x1b[J"}, true},
      {"the clear after an answer", {"Oven\x1b[H\x1b[2J"}, true},
      {"colours then a line", {"\x1b[31;106m\x1b[Jtitle\n"}, true},
      {"a line then an answer, apart", {"prompt\n", "Oven"}, false},
      {"an answer then a line, apart", {"Oven", "\n"}, true},
      {"a sequence cut, after a line", {"prompt\n\x1b[3", "1;106m\x1b[J"}, true},
      {"a sequence cut, after an answer", {"Oven\x1b[", "0m"}, false},
      {"a clear cut before its home", {"Oven\x1b[", "H\x1b[2J"}, true},
      {"a Cyrillic answer", {"prompt\n\xd0\x92\xd1\x8b \xd0\xa0\xd0\xb0\xd0\xba"}, false},
  };
  for (const Case& c : cases) {
    LinePosition line;
    for (const std::string& written : c.writes) line.follow(written);
    EXPECT_EQ(line.atLineStart(), c.atLineStart) << c.what;
  }
}

}  // namespace
}  // namespace starsign

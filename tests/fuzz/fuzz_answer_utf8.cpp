// Tokens typed on a UTF-8 terminal: read, matched against the keys and answered as the
// program does.

#include "tests/fuzz/answer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  starsign::fuzz::checkAnswers("UTF-8", {data, size});
  return 0;
}

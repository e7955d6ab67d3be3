// Tokens typed on a KOI8-R terminal: read, matched against the keys and answered as the
// program does.

#include "tests/fuzz/answer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  starsign::fuzz::checkAnswers("KOI8-R", {data, size});
  return 0;
}

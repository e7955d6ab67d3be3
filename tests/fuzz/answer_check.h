// The whole input path for one terminal charset: bytes read as tokens, each token matched
// against the keys and looked up, checked against iconv and a plain scan of the sign table.
#pragma once

#include <cstdint>
#include <span>

namespace starsign::fuzz {

void checkAnswers(const char* charset, std::span<const std::uint8_t> data);

}  // namespace starsign::fuzz

// What the fuzz targets share: a failed property stops the run loudly, so that libFuzzer
// keeps the input that broke it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "console/token_reader.h"

namespace starsign::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

inline std::string_view asText(std::span<const std::uint8_t> data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Hands out `text` in reads whose sizes follow `readSizes` round and round.
class SplitSource final : public ByteSource {
 public:
  SplitSource(std::string_view text, std::span<const std::size_t> readSizes)
      : text_(text), readSizes_(readSizes) {}

  std::size_t read(std::span<char> buffer) override {
    const std::size_t size =
        std::min({readSizes_[next_++ % readSizes_.size()], buffer.size(), text_.size()});
    text_.copy(buffer.data(), size);
    text_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view text_;
  std::span<const std::size_t> readSizes_;
  std::size_t next_ = 0;
};

}  // namespace starsign::fuzz

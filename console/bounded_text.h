// Text gathered in a buffer of fixed size, for messages that must be written without
// allocating. What does not fit is cut off.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace starsign {

template <std::size_t kCapacity>
class BoundedText {
 public:
  explicit BoundedText(std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
      const std::size_t taken = std::min(part.size(), kCapacity - size_);
      std::copy_n(part.data(), taken, bytes_.data() + size_);
      size_ += taken;
    }
  }

  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kCapacity> bytes_;
  std::size_t size_ = 0;
};

}  // namespace starsign

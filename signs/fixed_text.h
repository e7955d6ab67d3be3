// A text the dialogue prints again and again: the title, the prompt, each sign's answer.
//
// It can only be made while compiling, and a constant expression cannot point into storage
// that goes away, so its bytes stay where they are for the whole run. Where they lie then
// tells it from every other text for as long as the program runs, and a console may keep it
// converted under that key.
#pragma once

#include <string_view>

namespace starsign {

class FixedText {
 public:
  // The empty text.
  constexpr FixedText() = default;
  consteval explicit FixedText(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }

  // The very same text: the same bytes in the same place, not merely equal bytes.
  constexpr bool isSameAs(const FixedText& other) const {
    return text_.data() == other.text_.data() && text_.size() == other.text_.size();
  }

 private:
  std::string_view text_;
};

}  // namespace starsign

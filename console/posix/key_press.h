// When the bytes a terminal sends make up one whole key press, and when they are text.
//
// A key may send several bytes: a character of a multi-byte charset (a Cyrillic letter in
// UTF-8), an escape sequence (arrows, function keys), or Escape before another key (Alt).
#pragma once

#include <cstddef>
#include <string_view>

#include "console/posix/terminal_charset.h"

namespace starsign {

// A sequence this long is taken as whole whatever it holds, so no stream of bytes can keep
// one key press going for ever.
inline constexpr std::size_t kLongestKeyPress = 32;

// True once `bytes` (read since the key wait began, never empty) are one key press. False
// means more bytes belong to it; the caller waits a little for them, and a lone Escape is
// whole once no more bytes come.
bool isWholeKeyPress(std::string_view bytes, TerminalCharset& charset);

// What the input a key wait holds is: what was waiting beyond the line being answered when
// the wait began, and what the wait read since. A person presses one key at a time; more
// than one key at once was typed ahead or pasted, and so is a digit, which can begin a date.
enum class HeldInput {
  kNothing,
  kPartOfKeyPress,  // the first bytes of one key press: the rest is still to come
  kKeyPress,        // one whole key press, which ends the wait and is taken
  kText,            // more than one key, or a digit: left, whole, to the next read
};
HeldInput judgeHeldInput(std::string_view held, TerminalCharset& charset);

}  // namespace starsign

// When the bytes a terminal sends make up one whole key press.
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

}  // namespace starsign

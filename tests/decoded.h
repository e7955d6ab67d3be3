// TerminalCharset's verdict on typed bytes in the form iconv's has (tests/iconv_reference.h),
// for the tests to compare.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/posix/terminal_charset.h"

namespace starsign {

// The CP1251 form of `bytes`, or nothing where the charset finds none.
inline std::optional<std::string> decoded(TerminalCharset& charset, std::string_view bytes) {
  std::string out;
  if (!charset.decode(bytes, out)) return std::nullopt;
  return out;
}

}  // namespace starsign

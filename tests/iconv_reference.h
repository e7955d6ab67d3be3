// iconv's own verdict on a conversion, made in one call from the initial shift state: the
// reference that the program's tables and conversions are checked against in the tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace starsign {

struct IconvVerdict {
  std::optional<std::string> converted;  // nothing unless every character converted exactly
  bool endsInsideCharacter = false;      // the bytes stopped partway through a character
};

// Serves any pair of charsets, each pair's descriptor opened on its first use.
IconvVerdict iconvVerdict(const std::string& from, const std::string& to, std::string_view bytes);

inline std::optional<std::string> iconvToCp1251(const std::string& from, std::string_view bytes) {
  return iconvVerdict(from, "CP1251", bytes).converted;
}

}  // namespace starsign

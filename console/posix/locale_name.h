// A locale's name read as the C library and GNU gettext read it,
// language[_territory][.codeset][@modifier] ("ru_RU.KOI8-R", "sr_RS.UTF-8@latin"), and the
// names gettext looks a language's catalog up by. Nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace starsign {

// The parts of a name, each without its separator, empty where the name has none. A name
// that does not begin with a language is all language, as gettext takes it.
struct LocaleName {
  std::string_view language;
  std::string_view territory;
  std::string_view codeset;
  std::string_view modifier;
};

LocaleName partsOf(std::string_view name);

// The names under which gettext looks for the catalog of the language `name` names, the
// most particular first: with and without the modifier, the territory and the codeset, the
// codeset also as gettext normalizes it (lower case, letters and digits only, "iso" before
// one of digits alone). "ru_RU.UTF-8" gives ru_RU.UTF-8, ru_RU.utf8, ru_RU, ru.UTF-8,
// ru.utf8 and ru. A name too long to be a locale's gives none.
class CatalogNames {
 public:
  explicit CatalogNames(std::string_view name);
  // The names are views into the object's own bytes.
  CatalogNames(const CatalogNames&) = delete;
  CatalogNames& operator=(const CatalogNames&) = delete;

  std::span<const std::string_view> names() const { return {names_.data(), count_}; }

 private:
  static constexpr std::size_t kLongestName = 256;
  // Each part present or absent, the codeset in one of two spellings.
  static constexpr std::size_t kMostNames = 12;

  std::array<char, kLongestName> normalizedCodeset_{};
  std::array<char, kMostNames * kLongestName> bytes_{};
  std::array<std::string_view, kMostNames> names_{};
  std::size_t count_ = 0;
};

}  // namespace starsign

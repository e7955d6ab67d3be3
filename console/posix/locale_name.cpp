#include "console/posix/locale_name.h"

#include <algorithm>
#include <initializer_list>

namespace starsign {
namespace {

// The parts a catalog's name may have, as bits of a combination.
constexpr unsigned kNormalizedCodeset = 1;
constexpr unsigned kCodeset = 2;
constexpr unsigned kTerritory = 4;
constexpr unsigned kModifier = 8;

// The letters and digits of a codeset, as the C locale has them.
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// gettext's normal form of a codeset, written into `room`, which has space for it and
// three bytes more.
std::string_view normalized(std::string_view codeset, char* room) {
  char* to = room;
  if (std::none_of(codeset.begin(), codeset.end(), isLetter)) to = std::copy_n("iso", 3, to);
  for (const char c : codeset) {
    if (isLetter(c)) {
      *to++ = static_cast<char>(c | 0x20);  // lower case
    } else if (isDigit(c)) {
      *to++ = c;
    }
  }
  return {room, static_cast<std::size_t>(to - room)};
}

// What follows `separator` at the start of `rest`, up to any of `ends`; `rest` loses both.
std::string_view takePart(std::string_view& rest, char separator, std::string_view ends) {
  if (rest.empty() || rest.front() != separator) return {};
  rest.remove_prefix(1);
  const std::string_view part = rest.substr(0, rest.find_first_of(ends));
  rest.remove_prefix(part.size());
  return part;
}

}  // namespace

LocaleName partsOf(std::string_view name) {
  const std::size_t languageEnd = name.find_first_of("_.@");
  if (languageEnd == 0) return {name, {}, {}, {}};
  LocaleName parts{name.substr(0, languageEnd), {}, {}, {}};
  std::string_view rest = name.substr(parts.language.size());
  parts.territory = takePart(rest, '_', ".@");
  parts.codeset = takePart(rest, '.', "@");
  parts.modifier = takePart(rest, '@', {});
  return parts;
}

CatalogNames::CatalogNames(std::string_view name) {
  if (name.empty() || name.size() + 3 > kLongestName) return;
  const LocaleName parts = partsOf(name);
  unsigned present = 0;
  if (!parts.territory.empty()) present |= kTerritory;
  if (!parts.modifier.empty()) present |= kModifier;
  std::string_view normalCodeset;
  if (!parts.codeset.empty()) {
    present |= kCodeset;
    normalCodeset = normalized(parts.codeset, normalizedCodeset_.data());
    if (!normalCodeset.empty() && normalCodeset != parts.codeset) present |= kNormalizedCodeset;
  }
  std::size_t used = 0;
  const auto append = [&](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
      used = static_cast<std::size_t>(std::ranges::copy(piece, bytes_.data() + used).out -
                                      bytes_.data());
    }
  };
  // gettext's order: the combinations counted down, each codeset spelling on its own.
  for (unsigned combination = present + 1; combination-- > 0;) {
    if ((combination & ~present) != 0 ||
        ((combination & kCodeset) != 0 && (combination & kNormalizedCodeset) != 0)) {
      continue;
    }
    const std::size_t start = used;
    append({parts.language});
    if ((combination & kTerritory) != 0) append({"_", parts.territory});
    if ((combination & kCodeset) != 0) append({".", parts.codeset});
    if ((combination & kNormalizedCodeset) != 0) append({".", normalCodeset});
    if ((combination & kModifier) != 0) append({"@", parts.modifier});
    names_[count_++] = {bytes_.data() + start, used - start};
  }
}

}  // namespace starsign

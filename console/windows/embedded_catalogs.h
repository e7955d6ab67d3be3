// The message catalogs built into the Windows program, one per language, as msgfmt compiled
// them from po/ at build time.
#pragma once

#include <span>
#include <string_view>

namespace starsign {

struct EmbeddedCatalog {
  std::string_view language;  // as the .po file is named: "ru"
  std::span<const unsigned char> bytes;
};

std::span<const EmbeddedCatalog> embeddedCatalogs();

}  // namespace starsign

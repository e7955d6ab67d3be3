#include "console/posix/locale_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starsign {
namespace {

// Copied, as the names are views into the object.
std::vector<std::string> namesOf(std::string_view name) {
  const CatalogNames names(name);
  return {names.names().begin(), names.names().end()};
}

TEST(LocaleName, SplitsAsTheCLibraryDoes) {
  struct Case {
    const char* name;
    LocaleName parts;
  };
  for (const auto& [name, parts] : {
           Case{"ru_RU.KOI8-R", {"ru", "RU", "KOI8-R", ""}},
           Case{"sr_RS.UTF-8@latin", {"sr", "RS", "UTF-8", "latin"}},
           Case{"de_DE@euro", {"de", "DE", "", "euro"}}, Case{"ru.koi8r", {"ru", "", "koi8r", ""}},
           Case{"ru_RU.@x", {"ru", "RU", "", "x"}}, Case{"C", {"C", "", "", ""}},
           Case{"_RU.UTF-8", {"_RU.UTF-8", "", "", ""}},  // no language: all of it is one
       }) {
    const LocaleName got = partsOf(name);
    EXPECT_EQ(got.language, parts.language) << name;
    EXPECT_EQ(got.territory, parts.territory) << name;
    EXPECT_EQ(got.codeset, parts.codeset) << name;
    EXPECT_EQ(got.modifier, parts.modifier) << name;
  }
}

// The orders are those glibc's gettext opens the catalogs in (seen with strace).
TEST(CatalogNames, GoFromTheMostParticularToTheLanguageAlone) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(namesOf("ru_RU.UTF-8"),
            (Names{"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU", "ru.UTF-8", "ru.utf8", "ru"}));
  EXPECT_EQ(namesOf("sr_RS.UTF-8@latin"),
            (Names{"sr_RS.UTF-8@latin", "sr_RS.utf8@latin", "sr_RS@latin", "sr.UTF-8@latin",
                   "sr.utf8@latin", "sr@latin", "sr_RS.UTF-8", "sr_RS.utf8", "sr_RS", "sr.UTF-8",
                   "sr.utf8", "sr"}));
  // Already normal, the codeset is tried once; digits alone are an ISO standard's.
  EXPECT_EQ(namesOf("ru_RU.utf8"), (Names{"ru_RU.utf8", "ru_RU", "ru.utf8", "ru"}));
  EXPECT_EQ(namesOf("ru.8859-5"), (Names{"ru.8859-5", "ru.iso88595", "ru"}));
  EXPECT_EQ(namesOf("de@euro"), (Names{"de@euro", "de"}));
  EXPECT_EQ(namesOf("ru"), (Names{"ru"}));
  EXPECT_EQ(namesOf("_RU.x"), (Names{"_RU.x"}));
}

TEST(CatalogNames, NoneForAnEmptyOrOverlongName) {
  EXPECT_TRUE(namesOf("").empty());
  const std::string longest(253, 'a');
  EXPECT_EQ(namesOf(longest).size(), 1u);
  EXPECT_TRUE(namesOf(longest + "a").empty());
  const std::string longCodeset = "ru_RU." + std::string(240, '1') + "@x";
  EXPECT_EQ(namesOf(longCodeset).size(), 12u);  // "iso" added to the longest codeset fits
}

}  // namespace
}  // namespace starsign

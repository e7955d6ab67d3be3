// The messages as the program finds them, against GNU gettext's own in the same
// environment, byte for byte: the catalog that LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// choose, and its texts in the terminal's charset, transliterated where it lacks a
// character. Each environment is tried in a process of its own, as both sides take the
// environment once.

#include <libintl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/messages.h"
#include "console/posix/terminal_charset.h"

namespace starsign {
namespace {

// Among them a dash and quotation marks, which KOI8-R lacks, and a "ё", which it places
// apart; the last has no translation.
constexpr const char* kMessages[] = {
    "memory exhausted",       "Try 'starsign --help' for more information.",
    "invalid option -- '%s'", "cannot read the locale's charset",
    "no such message",
};

using Variables = std::vector<std::pair<const char*, const char*>>;

// How many messages differ from gettext's under `variables`, each told on standard error.
int differences(const Variables& variables) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
    unsetenv(name);
  }
  for (const auto& [name, value] : variables) setenv(name, value, 1);
  chooseMessageLanguage();
  // As the program took its messages from gettext before it read the catalog itself.
  bindtextdomain("starsign", std::getenv("STARSIGN_LOCALEDIR"));
  bind_textdomain_codeset("starsign", TerminalCharset::nameFromLocale().c_str());
  int differing = 0;
  for (const char* message : kMessages) {
    const char* ours = translated(message);
    const char* gettexts = dgettext("starsign", message);
    if (std::strcmp(ours, gettexts) != 0) {
      std::fprintf(stderr, "%s: \"%s\", gettext \"%s\"\n", message, ours, gettexts);
      ++differing;
    }
  }
  return differing;
}

TEST(Messages, AreGettextsInEveryEnvironment) {
  ASSERT_NE(std::getenv("STARSIGN_LOCALEDIR"), nullptr);
  for (const Variables& variables : std::vector<Variables>{
           {{"LC_ALL", "ru_RU.UTF-8"}},
           {{"LC_ALL", "ru_RU.KOI8-R"}},
           {{"LC_ALL", "ru_RU.CP1251"}},
           {{"LC_ALL", "C"}, {"LANGUAGE", "ru"}},  // the C locale is English whatever else
           {{"LC_ALL", "POSIX"}, {"LANGUAGE", "ru"}},
           {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ru"}},
           {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:ru_RU.KOI8-R@x"}},
           {{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "C:ru"}},
           {{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", ""}},
           {{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_CTYPE", "ru_RU.KOI8-R"}},
           {{"LC_MESSAGES", "ru_RU.KOI8-R"}, {"LC_CTYPE", "C"}},
           {{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}},
           {{"LANG", "ru_XX.UTF-8"}},  // not installed: the C locale
       }) {
    std::string shown;
    for (const auto& [name, value] : variables) shown += std::string(name) + "=" + value + " ";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(differences(variables));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  }
}

}  // namespace
}  // namespace starsign

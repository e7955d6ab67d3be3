// The messages through GNU gettext: the catalog of the language that LANGUAGE, LC_ALL,
// LC_MESSAGES or LANG chooses, converted to the charset the terminal speaks.

#include <libintl.h>
#include <limits.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "console/bounded_text.h"
#include "console/locale_dir.h"
#include "console/messages.h"
#include "console/posix/terminal_charset.h"
#include "console/posix/write_loop.h"

namespace starsign {
namespace {

constexpr const char* kDomain = "starsign";
constexpr const char* kLocaleDirVariable = "STARSIGN_LOCALEDIR";

// STARSIGN_LOCALEDIR when it is set and not empty (the build's tests point it at the
// catalogs in the build folder); otherwise the installed catalogs, found from where the
// program is.
std::string catalogFolder() {
  const char* chosen = std::getenv(kLocaleDirVariable);
  if (chosen != nullptr && *chosen != '\0') return chosen;
#if defined(__linux__)
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof program) {
    std::string folder(program, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    return folder.append(kLocaleDirFromProgram);
  }
#endif
  return std::string(kConfiguredLocaleDir);
}

}  // namespace

void chooseMessageLanguage() {
  // The C library's own texts (strerror) follow LC_MESSAGES too, in LC_CTYPE's charset.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  bindtextdomain(kDomain, catalogFolder().c_str());
  // The charset the dialogue's texts are shown in, which is UTF-8 for the C locale.
  bind_textdomain_codeset(kDomain, TerminalCharset::nameFromLocale().c_str());
}

const char* translated(const char* english) {
  return dgettext(kDomain, english);
}

void printToStandardError(std::initializer_list<std::string_view> parts) noexcept {
  const BoundedText<4096> text(parts);
  try {
    writePlainly(STDERR_FILENO, text.view());
  } catch (...) {
    // Standard error was the last place left to tell of a failure.
  }
}

}  // namespace starsign

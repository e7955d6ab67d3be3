// The messages on POSIX, from the catalog of the language that LANGUAGE, LC_ALL, LC_MESSAGES
// or LANG chooses, found as GNU gettext finds it and converted as gettext converts it, into
// the charset the terminal speaks with transliteration ("--" for a dash KOI8-R lacks).
//
// The catalog is mapped into memory and read in place, and where the terminal's charset is
// not the catalog's every translation is converted at start: from then on a message is
// found without allocating, so that "memory exhausted" can still be said in the user's
// language. gettext allocates on its first look-up, and glibc's frees a pointer it never
// set when that allocation fails.

#include <iconv.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/bounded_text.h"
#include "console/locale_dir.h"
#include "console/message_catalog.h"
#include "console/messages.h"
#include "console/posix/iconv_call.h"
#include "console/posix/locale_name.h"
#include "console/posix/mapped_file.h"
#include "console/posix/terminal_charset.h"
#include "console/posix/write_loop.h"

namespace starsign {
namespace {

constexpr std::string_view kCatalogInLanguageFolder = "LC_MESSAGES/starsign.mo";
constexpr const char* kLocaleDirVariable = "STARSIGN_LOCALEDIR";
constexpr std::uint32_t kUnconverted = UINT32_MAX;
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

using PathRoom = std::array<char, PATH_MAX>;

// The chosen catalog and its translations in the terminal's charset: set once, whole, at
// start, and read by translated() from anywhere, the end for want of memory included.
struct Messages {
  std::optional<MappedFile> file;
  std::optional<MessageCatalog> catalog;
  bool converts = false;  // the terminal's charset is not the catalog's
  std::string converted;  // each translation converted and ended by a NUL, one after another
  std::vector<std::uint32_t> convertedAt;  // by the catalog's index; kUnconverted for none
};
Messages chosen;

// `parts` joined into `room`, ended by a NUL; false when they do not fit.
bool join(PathRoom& room, std::initializer_list<std::string_view> parts) {
  std::size_t used = 0;
  for (const std::string_view part : parts) {
    if (part.size() >= room.size() - used) return false;
    used = static_cast<std::size_t>(std::ranges::copy(part, room.data() + used).out - room.data());
  }
  room[used] = '\0';
  return true;
}

// STARSIGN_LOCALEDIR when it is set and not empty (the build's tests point it at the
// catalogs in the build folder); otherwise the installed catalogs, found from where the
// program is. A view into `room` or into the environment.
std::string_view catalogFolder([[maybe_unused]] PathRoom& room) {
  const char* chosenFolder = std::getenv(kLocaleDirVariable);
  if (chosenFolder != nullptr && *chosenFolder != '\0') return chosenFolder;
#if defined(__linux__)
  PathRoom program;
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length > 0 && static_cast<std::size_t>(length) < program.size()) {
    const std::string_view path(program.data(), static_cast<std::size_t>(length));
    if (join(room, {path.substr(0, path.rfind('/') + 1), kLocaleDirFromProgram})) {
      return room.data();
    }
  }
#endif
  return kConfiguredLocaleDir;
}

// The languages to look for, as gettext takes them: none in the C locale, whatever
// LANGUAGE says; otherwise LANGUAGE, a list separated by colons, when it is set and not
// empty; otherwise the name of the locale the messages took.
std::string_view languagesFor(const char* messagesLocale) {
  if (messagesLocale == nullptr || std::string_view(messagesLocale) == "C" ||
      std::string_view(messagesLocale) == "POSIX") {
    return {};
  }
  const char* languages = std::getenv("LANGUAGE");
  return languages != nullptr && *languages != '\0' ? languages : messagesLocale;
}

struct FoundCatalog {
  MappedFile file;
  MessageCatalog catalog;
};

// The first catalog of `languages` in `folder`, under each language's names in turn. A
// language "C" or "POSIX" in the list ends the search, as in gettext: English from there on.
std::optional<FoundCatalog> findCatalog(std::string_view folder, std::string_view languages) {
  while (!languages.empty()) {
    const std::string_view language = languages.substr(0, languages.find(':'));
    languages.remove_prefix(std::min(languages.size(), language.size() + 1));
    if (language == "C" || language == "POSIX") return std::nullopt;
    const CatalogNames names(language);
    for (const std::string_view name : names.names()) {
      PathRoom path;
      if (!join(path, {folder, "/", name, "/", kCatalogInLanguageFolder})) continue;
      std::optional<MappedFile> file = MappedFile::open(path.data());
      if (!file) continue;
      if (const std::optional<MessageCatalog> catalog = MessageCatalog::read(file->bytes())) {
        return FoundCatalog{std::move(*file), *catalog};
      }
    }
  }
  return std::nullopt;
}

// The charset the catalog's texts are in, as its header names it ("charset=UTF-8").
std::string_view charsetOf(const MessageCatalog& catalog) {
  const std::optional<std::uint32_t> header = catalog.indexOf("");
  if (!header) return {};
  const std::string_view text = catalog.translation(*header);
  const std::size_t at = text.find("charset=");
  if (at == std::string_view::npos) return {};
  const std::string_view rest = text.substr(at + std::string_view("charset=").size());
  return rest.substr(0, rest.find_first_of(" \t\n"));
}

// Whether two names are one charset's, as "UTF-8" and "utf8" are: compared in their
// letters and digits, whatever the case.
bool sameCharset(std::string_view a, std::string_view b) {
  const auto next = [](std::string_view& name) {
    const auto isLetterOrDigit = [](char c) {
      return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    };
    while (!name.empty() && !isLetterOrDigit(name.front())) name.remove_prefix(1);
    return name.empty() ? '\0' : static_cast<char>(name.front() | 0x20);
  };
  for (;;) {
    const char fromA = next(a);
    const char fromB = next(b);
    if (fromA != fromB) return false;
    if (fromA == '\0') return true;
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
}

// `text` converted by `cd` from its initial state back to it, appended to `out` with a
// NUL; false, with `out` as it was, when the terminal's charset has no spelling of one of
// its characters, transliterations and the locale's stand-in for a missing one included.
bool appendConverted(iconv_t cd, std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  // Room for the text as it is and as much again; more when a transliteration needs it.
  for (std::size_t room = text.size() * 2 + 16;; room *= 2) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(start + room);
    const char* in = text.data();
    std::size_t inLeft = text.size();
    char* to = out.data() + start;
    std::size_t toLeft = room;
    std::size_t result = callIconv(iconv, cd, &in, &inLeft, &to, &toLeft);
    if (result != static_cast<std::size_t>(-1)) {
      result = callIconv(iconv, cd, nullptr, nullptr, &to, &toLeft);
    }
    if (result != static_cast<std::size_t>(-1)) {
      out.resize(out.size() - toLeft);
      out.push_back('\0');
      return true;
    }
    if (errno != E2BIG) {
      out.resize(start);
      return false;
    }
  }
}

// Every translation of `messages.catalog` converted from `from` into `to`; false when
// iconv has no such conversion, and gettext would use no translation at all.
bool convertEveryTranslation(Messages& messages, std::string_view from, const std::string& to) {
  const iconv_t cd = iconv_open((to + "//TRANSLIT").c_str(), std::string(from).c_str());
  if (cd == kNoConversion) return false;
  const MessageCatalog& catalog = *messages.catalog;
  messages.convertedAt.assign(catalog.size(), kUnconverted);
  for (std::uint32_t index = 0; index < catalog.size(); ++index) {
    const std::size_t at = messages.converted.size();
    if (appendConverted(cd, catalog.translation(index), messages.converted)) {
      messages.convertedAt[index] = static_cast<std::uint32_t>(at);
    }
  }
  iconv_close(cd);
  messages.converts = true;
  return true;
}

}  // namespace

void chooseMessageLanguage() {
  // The C library's own texts (strerror) follow LC_MESSAGES too, in LC_CTYPE's charset, and
  // LC_CTYPE holds the transliterations the conversion uses. The name LC_MESSAGES takes is
  // read before any other category is set.
  std::setlocale(LC_CTYPE, "");
  const std::string_view languages = languagesFor(std::setlocale(LC_MESSAGES, ""));
  if (languages.empty()) return;
  PathRoom folderRoom;
  std::optional<FoundCatalog> found = findCatalog(catalogFolder(folderRoom), languages);
  if (!found) return;
  Messages messages;
  messages.file = std::move(found->file);
  messages.catalog = found->catalog;
  // The charset the dialogue's texts are shown in, which is UTF-8 for the C locale.
  const std::string terminal = TerminalCharset::nameFromLocale();
  const std::string_view catalogCharset = charsetOf(*messages.catalog);
  if (!catalogCharset.empty() && !sameCharset(catalogCharset, terminal) &&
      !convertEveryTranslation(messages, catalogCharset, terminal)) {
    return;
  }
  chosen = std::move(messages);
}

const char* translated(const char* english) {
  if (!chosen.catalog) return english;
  const std::optional<std::uint32_t> index = chosen.catalog->indexOf(english);
  if (!index) return english;
  if (!chosen.converts) return chosen.catalog->translation(*index).data();
  const std::uint32_t at = chosen.convertedAt[*index];
  return at == kUnconverted ? english : chosen.converted.data() + at;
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

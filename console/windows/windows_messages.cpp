// The messages on Windows, from the catalogs built into the program, in the user's display
// language as Windows has it. They are UTF-8 inside; the console shows them as wide
// characters, whatever its code page, and a redirected stream gets them in CP1251, as it
// gets the dialogue.

#include <windows.h>

#include <cwchar>
#include <new>
#include <optional>

#include "console/bounded_text.h"
#include "console/message_catalog.h"
#include "console/messages.h"
#include "console/out_of_memory.h"
#include "console/windows/embedded_catalogs.h"

namespace starsign {
namespace {

constexpr UINT kRedirectedCodePage = 1251;
constexpr std::size_t kLongestLine = 4096;

// The catalog of the user's display language: "ru-RU" takes "ru_RU", else "ru".
std::optional<MessageCatalog> usersCatalog() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  const LCID language = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return std::nullopt;
  const std::wstring_view full = name;
  const std::wstring_view base = full.substr(0, full.find(L'-'));
  const auto names = [&](std::string_view catalogLanguage, std::wstring_view localeName) {
    if (catalogLanguage.size() != localeName.size()) return false;
    for (std::size_t i = 0; i < localeName.size(); ++i) {
      const wchar_t wanted = localeName[i] == L'-' ? L'_' : localeName[i];
      if (static_cast<wchar_t>(catalogLanguage[i]) != wanted) return false;
    }
    return true;
  };
  for (const std::wstring_view localeName : {full, base}) {
    for (const EmbeddedCatalog& catalog : embeddedCatalogs()) {
      if (names(catalog.language, localeName)) return MessageCatalog::read(catalog.bytes);
    }
  }
  return std::nullopt;
}

}  // namespace

void chooseMessageLanguage() {}

// Memory running out unwinds to main as std::bad_alloc, and the console gives itself back on
// the way.
void prepareForMemoryExhaustion() {}

void endForWantOfMemory() {
  throw std::bad_alloc();
}

const char* translated(const char* english) {
  const std::optional<MessageCatalog> catalog = usersCatalog();
  const char* translation = catalog ? catalog->find(english) : nullptr;
  return translation != nullptr ? translation : english;
}

void printToStandardError(std::initializer_list<std::string_view> parts) noexcept {
  const BoundedText<kLongestLine> text(parts);
  wchar_t wide[kLongestLine];
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.view().data(),
                                         static_cast<int>(text.view().size()), wide, kLongestLine);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, wide, static_cast<DWORD>(length), &written, nullptr);
    return;
  }
  // Line breaks as CR LF, as Windows files have them.
  wchar_t lines[2 * kLongestLine];
  int lineLength = 0;
  for (int i = 0; i < length; ++i) {
    if (wide[i] == L'\n') lines[lineLength++] = L'\r';
    lines[lineLength++] = wide[i];
  }
  char bytes[2 * kLongestLine];
  const int size = WideCharToMultiByte(kRedirectedCodePage, 0, lines, lineLength, bytes,
                                       sizeof bytes, nullptr, nullptr);
  WriteFile(error, bytes, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace starsign

#include "console/windows/windows_error.h"

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/windows/wide_text.h"

namespace starsign {

void failWithLastError(const char* what, DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason =
      length != 0 ? fromWide({text, length}, CP_UTF8) : "error " + std::to_string(error);
  LocalFree(text);
  // "There is not enough space on the disk.\r\n", written as the POSIX reasons are.
  while (!reason.empty() && std::strchr(" .\r\n", reason.back()) != nullptr) reason.pop_back();
  throw ConsoleError(what, reason);
}

}  // namespace starsign

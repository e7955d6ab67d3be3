/*
 * Splits the process's UTF-16 command line and converts what follows the program's name to UTF-8.
 */
#include "console/windows/arguments.h"

#include <windows.h>

#include <shellapi.h>  // needs <windows.h> first

#include <memory>
#include <new>

#include "console/windows/wide_text.h"

namespace starsign {
namespace {

// CommandLineToArgvW returns one block holding both the pointers and the strings, so a single
// LocalFree releases everything.
struct LocalFreeDeleter {
  void operator()(wchar_t** arguments) const { LocalFree(arguments); }
};

}  // namespace

std::vector<std::string> utf8Arguments() {
  int count = 0;
  const std::unique_ptr<wchar_t*[], LocalFreeDeleter> wide(
      CommandLineToArgvW(GetCommandLineW(), &count));
  // It fails only for want of memory.
  if (!wide) throw std::bad_alloc();
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(fromWide(wide[i], CP_UTF8));
  return arguments;
}

}  // namespace starsign

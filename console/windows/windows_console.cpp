#include "console/windows/windows_console.h"

#include <windows.h>

#include <string>

#include "console/windows/key_wait.h"
#include "console/windows/screen_buffer.h"
#include "console/windows/wide_text.h"
#include "console/windows/windows_error.h"
#include "signs/sign_table.h"

namespace starsign {
namespace {

constexpr UINT kCyrillicCodePage = 1251;  // of the fixed texts
// The text attribute "color B4" sets: red text (4) on light aqua (B).
constexpr WORD kProgramColours = 0xB4;

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

WindowsConsole::WindowsConsole()
    : inputIsConsole_(isConsole(STD_INPUT_HANDLE)),
      outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)),
      input_(inputIsConsole_, output_),
      tokens_(input_, kLongestKey) {}

void WindowsConsole::clear() {
  if (!outputIsConsole_) return;
  const ConsoleState::Hold hold;
  output_.flush();  // the text held so far reaches the window before it changes
  clearScreenBuffer(GetStdHandle(STD_OUTPUT_HANDLE));
}

void WindowsConsole::setColours() {
  if (!outputIsConsole_) return;
  const ConsoleState::Hold hold;
  output_.flush();  // the text held so far reaches the window before it changes
  paintScreenBuffer(GetStdHandle(STD_OUTPUT_HANDLE), kProgramColours);
}

void WindowsConsole::print(const FixedText& text) {
  const ConsoleState::Hold hold;
  output_.write(text.text());
}

std::optional<KeyView> WindowsConsole::readToken() {
  const std::optional<TokenBytes> bytes = tokens_.next();
  if (!bytes) return std::nullopt;
  return KeyView(bytes->whole ? bytes->kept : std::string_view());
}

void WindowsConsole::waitForKey() {
  if (!inputIsConsole_) return;
  flush();  // the answer is shown first
  // Not held: Ctrl+C during the wait must give the console back at once.
  if (!waitForKeyPress(GetStdHandle(STD_INPUT_HANDLE))) failWithLastError("cannot read input");
}

void WindowsConsole::close() {
  flush();
}

void WindowsConsole::flush() {
  const ConsoleState::Hold hold;
  output_.flush();
}

void printWithoutConsole(std::string_view text) {
  const std::wstring wide = wideFromUtf8(text);
  if (!isConsole(STD_OUTPUT_HANDLE)) {
    // In CP1251, as the dialogue goes to a file or a pipe.
    StandardOutput output;
    output.write(fromWide(wide, kCyrillicCodePage));
    return output.flush();
  }
  // Wide characters show as Cyrillic whatever the console's code page, which stays as the
  // user has it.
  std::wstring_view left = wide;
  while (!left.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), left.data(),
                       static_cast<DWORD>(left.size()), &written, nullptr)) {
      failWithLastError("cannot write output");
    }
    left.remove_prefix(written);
  }
}

}  // namespace starsign

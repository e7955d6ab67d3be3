// The console on Windows. The console window itself shows CP1251 once its code pages are
// switched, so texts go out unchanged and typed bytes come in as CP1251. Clearing, colours
// and the silent key wait do through the console API what "cls", "color B4" and "pause>nul"
// do; no command interpreter runs. The code pages and colours the console had are given back
// when the program ends (ConsoleState).
//
// Clearing and colours act only where the output is the console, the key wait only where the
// input is: a pipe or file gets the dialogue's texts alone, and every byte of a piped input
// goes to the words.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>  // _doserrno
#include <cstring>
#include <string>
#include <string_view>

#include "console/platform_console.h"
#include "console/token_reader.h"
#include "console/windows/console_state.h"
#include "console/windows/key_wait.h"
#include "console/windows/screen_buffer.h"
#include "console/windows/wide_text.h"
#include "signs/sign_table.h"

namespace starsign {
namespace {

constexpr UINT kCyrillicCodePage = 1251;  // of the fixed texts
// The text attribute "color B4" sets: red text (4) on light aqua (B).
constexpr WORD kProgramColours = 0xB4;

constexpr std::size_t kOutputBufferSize = 64 * 1024;

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// Ends the dialogue with what failed and the reason Windows gives for `error`, in the user's
// language and in UTF-8, as the messages are: the C runtime's errno names the wrong reason
// for some (a full disk reads as "Permission denied"), and in English only.
[[noreturn]] void failWithLastError(const char* what, DWORD error = GetLastError()) {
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

// Standard output in blocks, written with WriteFile so that a failure's reason is the one
// Windows gives. Line breaks go out as CR LF, as the console and Windows files have them.
class StandardOutput {
 public:
  StandardOutput() : handle_(GetStdHandle(STD_OUTPUT_HANDLE)) { block_.reserve(kOutputBufferSize); }

  void write(std::string_view text) {
    for (const char byte : text) {
      if (byte == '\n') block_ += '\r';
      block_ += byte;
    }
    if (block_.size() >= kOutputBufferSize) flush();
  }

  void flush() {
    std::string_view left = block_;
    while (!left.empty()) {
      DWORD written = 0;
      if (!WriteFile(handle_, left.data(), static_cast<DWORD>(left.size()), &written, nullptr)) {
        failWithLastError("cannot write output");
      }
      left.remove_prefix(written);
    }
    block_.clear();
  }

 private:
  HANDLE handle_;
  std::string block_;
};

// Standard input as the C runtime gives it. On the console, in text mode: a read returns
// one typed line, and Ctrl+Z on its own line ends the input. A pipe or file is read in
// binary mode, where no byte is special: text mode would end the input at a 0x1A byte, and
// a carriage return is white space to the token reader anyway.
class StandardInput final : public ByteSource {
 public:
  StandardInput(bool isConsole, StandardOutput& output) : output_(output) {
    if (!isConsole) _setmode(_fileno(stdin), _O_BINARY);
  }

  std::size_t read(std::span<char> buffer) override {
    {
      const ConsoleState::Hold hold;
      output_.flush();  // the user must see everything before the program waits for input
    }
    // A failed read leaves the error Windows gave in _doserrno (Windows' last error may be
    // anyone's by then), or 0 there where the C runtime itself refused, with errno's reason.
    _doserrno = 0;
    const int count = _read(_fileno(stdin), buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count < 0) {
      if (_doserrno != 0) failWithLastError("cannot read input", _doserrno);
      failWithErrno("cannot read input");
    }
    return static_cast<std::size_t>(count);
  }

 private:
  StandardOutput& output_;
};

}  // namespace

class WindowsConsole::Window {
 public:
  Window()
      : inputIsConsole_(isConsole(STD_INPUT_HANDLE)),
        outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)),
        input_(inputIsConsole_, output_),
        tokens_(input_, kLongestKey) {}

  void clear() {
    if (!outputIsConsole_) return;
    const ConsoleState::Hold hold;
    output_.flush();  // the text held so far reaches the window before it changes
    clearScreenBuffer(GetStdHandle(STD_OUTPUT_HANDLE));
  }

  void setColours() {
    if (!outputIsConsole_) return;
    const ConsoleState::Hold hold;
    output_.flush();  // the text held so far reaches the window before it changes
    paintScreenBuffer(GetStdHandle(STD_OUTPUT_HANDLE), kProgramColours);
  }

  void print(const FixedText& text) {
    const ConsoleState::Hold hold;
    output_.write(text.text);
  }

  std::optional<std::string_view> readToken() {
    const std::optional<TokenBytes> bytes = tokens_.next();
    if (!bytes) return std::nullopt;
    return bytes->whole ? bytes->kept : std::string_view();
  }

  void waitForKey() {
    if (!inputIsConsole_) return;
    flush();  // the answer is shown first
    // Not held: Ctrl+C during the wait must give the console back at once.
    if (!waitForKeyPress(GetStdHandle(STD_INPUT_HANDLE))) failWithLastError("cannot read input");
  }

  void close() { flush(); }

 private:
  void flush() {
    const ConsoleState::Hold hold;
    output_.flush();
  }

  ConsoleState state_;  // first in, last out: switched before anything is shown
  const bool inputIsConsole_;
  const bool outputIsConsole_;
  StandardOutput output_;
  StandardInput input_;
  TokenReader tokens_;
};

WindowsConsole::WindowsConsole() : window_(std::make_unique<Window>()) {}
WindowsConsole::~WindowsConsole() = default;

void WindowsConsole::clear() {
  window_->clear();
}
void WindowsConsole::setColours() {
  window_->setColours();
}
void WindowsConsole::print(const FixedText& text) {
  window_->print(text);
}
std::optional<std::string_view> WindowsConsole::readToken() {
  return window_->readToken();
}
void WindowsConsole::waitForKey() {
  window_->waitForKey();
}
void WindowsConsole::close() {
  window_->close();
}

std::unique_ptr<PlatformConsole> openConsole() {
  return std::make_unique<WindowsConsole>();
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

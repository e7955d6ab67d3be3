// The console on Windows. The console window itself shows CP1251 once its code pages are
// switched, so texts go out unchanged and typed bytes come in as CP1251; clearing, colours
// and the silent key wait are the command interpreter's own commands.
//
// The commands run only where they act on the console: "pause" would read a byte of the
// program's own input from a pipe or file (or block on an open pipe), and "cls" writes a
// form feed into a redirected output.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/token_reader.h"
#include "signs/sign_table.h"

namespace starsign {
namespace {

constexpr UINT kCyrillicCodePage = 1251;
constexpr const char* kClearWindow = "cls";
constexpr const char* kProgramColours = "color B4";  // red text on light aqua
// The key wait's own prompt goes to the null device: it shows nothing, and the wait works in
// a folder where nothing may be written, leaving no file behind.
constexpr const char* kSilentKeyWait = "pause>nul";

constexpr std::size_t kOutputBufferSize = 64 * 1024;

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// Ends the dialogue with what failed and the reason Windows gives: the C runtime's errno
// names the wrong one for some (a full disk reads as "Permission denied").
[[noreturn]] void failWithLastError(const char* what) {
  const DWORD error = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length != 0 ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  // "There is not enough space on the disk.\r\n", written as the POSIX reasons are.
  while (!reason.empty() && std::strchr(" .\r\n", reason.back()) != nullptr) reason.pop_back();
  throw ConsoleError(std::string(what) + ": " + reason);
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
    output_.flush();  // the user must see everything before the program waits for input
    const int count = _read(_fileno(stdin), buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count < 0) failWithLastError("cannot read input");
    return static_cast<std::size_t>(count);
  }

 private:
  StandardOutput& output_;
};

class WindowsConsole final : public Console {
 public:
  WindowsConsole()
      : inputIsConsole_(isConsole(STD_INPUT_HANDLE)),
        outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)),
        input_(inputIsConsole_, output_),
        tokens_(input_, kLongestKey) {
    // Through the console API rather than by running "chcp 1251": cmd looks for chcp's
    // program in the current folder first, so any chcp.bat there would run instead, and on
    // a redirected output chcp writes its report into the dialogue. The results are of no
    // interest: without a console there is nothing to switch.
    SetConsoleCP(kCyrillicCodePage);
    SetConsoleOutputCP(kCyrillicCodePage);
  }

  void clear() override { runOnConsole(outputIsConsole_, kClearWindow); }
  void setColours() override { runOnConsole(outputIsConsole_, kProgramColours); }

  void print(std::string_view text) override { output_.write(text); }

  std::optional<std::string_view> readToken() override {
    const std::optional<TokenBytes> bytes = tokens_.next();
    if (!bytes) return std::nullopt;
    return bytes->whole ? bytes->kept : std::string_view();
  }

  void waitForKey() override { runOnConsole(inputIsConsole_, kSilentKeyWait); }

  void close() override { output_.flush(); }

 private:
  // Runs a command line when its stream is the console; its result is of no interest.
  void runOnConsole(bool streamIsConsole, const char* commandLine) {
    if (!streamIsConsole) return;
    output_.flush();  // the command writes to the same window, after the program's text
    std::system(commandLine);
  }

  const bool inputIsConsole_;
  const bool outputIsConsole_;
  StandardOutput output_;
  StandardInput input_;
  TokenReader tokens_;
};

}  // namespace

std::unique_ptr<Console> openConsole() {
  return std::make_unique<WindowsConsole>();
}

void printWithoutConsole(std::string_view text) {
  if (!isConsole(STD_OUTPUT_HANDLE)) {
    StandardOutput output;
    output.write(text);
    return output.flush();
  }
  // Wide characters show as Cyrillic whatever the console's code page, which stays as the
  // user has it.
  const int length = static_cast<int>(text.size());
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kCyrillicCodePage, 0, text.data(), length, wide.data(), length);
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

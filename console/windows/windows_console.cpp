// The console on Windows. The console window itself shows CP1251 once its code pages are
// switched, so texts go out unchanged and typed bytes come in as CP1251; clearing, colours
// and the silent key wait are the command interpreter's own commands.
//
// The commands run only where they act on the console: "pause" would read a byte of the
// program's own input from a pipe or file (or block on an open pipe), and "cls" writes a
// form feed into a redirected output.

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/token_reader.h"
#include "signs/sign_table.h"

namespace starsign {
namespace {

constexpr UINT kCyrillicCodePage = 1251;
constexpr const char* kClearWindow = "cls";
constexpr const char* kProgramColours = "color B4";  // red text on light aqua
constexpr const char* kSilentKeyWait = "pause>>void";

constexpr std::size_t kOutputBufferSize = 64 * 1024;

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

void flushOutput() {
  if (std::fflush(stdout) != 0) failWithErrno("cannot write output");
}

// Standard input in text mode, as the C runtime gives it: a console read returns one
// typed line, and Ctrl+Z on its own line ends the input.
class StandardInput final : public ByteSource {
 public:
  std::size_t read(std::span<char> buffer) override {
    flushOutput();  // the user must see everything before the program waits for input
    const int count = _read(_fileno(stdin), buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count < 0) failWithErrno("cannot read input");
    return static_cast<std::size_t>(count);
  }
};

class WindowsConsole final : public Console {
 public:
  WindowsConsole()
      : inputIsConsole_(isConsole(STD_INPUT_HANDLE)),
        outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)),
        tokens_(input_, kLongestKey) {
    std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
    // Through the console API rather than by running "chcp 1251": cmd looks for chcp's
    // program in the current folder first, so any chcp.bat there would run instead, and on
    // a redirected output chcp writes its report into the dialogue. The results are of no
    // interest: without a console there is nothing to switch.
    SetConsoleCP(kCyrillicCodePage);
    SetConsoleOutputCP(kCyrillicCodePage);
  }

  void clear() override { runOnConsole(outputIsConsole_, kClearWindow); }
  void setColours() override { runOnConsole(outputIsConsole_, kProgramColours); }

  void print(std::string_view text) override {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      failWithErrno("cannot write output");
    }
  }

  std::optional<std::string> readToken() override {
    const std::optional<TokenBytes> bytes = tokens_.next();
    if (!bytes) return std::nullopt;
    return bytes->whole ? std::string(bytes->kept) : std::string();
  }

  void waitForKey() override { runOnConsole(inputIsConsole_, kSilentKeyWait); }

  void close() override { flushOutput(); }

 private:
  // Runs a command line when its stream is the console; its result is of no interest.
  static void runOnConsole(bool streamIsConsole, const char* commandLine) {
    if (!streamIsConsole) return;
    flushOutput();  // the command writes to the same window, after the program's text
    std::system(commandLine);
  }

  const bool inputIsConsole_;
  const bool outputIsConsole_;
  StandardInput input_;
  TokenReader tokens_;
};

}  // namespace

std::unique_ptr<Console> openConsole() {
  return std::make_unique<WindowsConsole>();
}

}  // namespace starsign

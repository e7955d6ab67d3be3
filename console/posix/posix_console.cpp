#include "console/posix/posix_console.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "console/platform_console.h"
#include "console/posix/key_press.h"
#include "console/posix/terminal.h"
#include "console/posix/terminal_charset.h"
#include "console/posix/write_loop.h"

namespace starsign {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Home the cursor, then erase the whole window.
constexpr std::string_view kClearWindow = "\x1b[H\x1b[2J";

// How long the bytes of one key press may lag behind each other: escape sequences and
// multi-byte characters arrive together, even over a slow link.
constexpr std::chrono::milliseconds kKeyPressGap(100);

bool takesEscapes(int fd) {
  if (!isatty(fd)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// NO_COLOR (no-color.org): set and not empty, it asks for no colours at all.
bool coloursRefused() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor != nullptr && *noColor != '\0';
}

}  // namespace

PosixConsole::PosixConsole(const std::string& charset)
    : charset_(std::make_unique<TerminalCharset>(charset)),
      keys_(*charset_),
      terminal_(std::make_unique<Terminal>(kInput, kOutput, takesEscapes(kOutput))),
      coloursAllowed_(takesEscapes(kOutput) && !coloursRefused()),
      inputIsTerminal_(terminal_->inputIsTerminal()),
      output_(*terminal_),
      fixedTexts_(*charset_, output_),
      input_(*terminal_, output_, fixedTexts_),
      tokens_(input_, kLongestKeptToken) {
  if (inputIsTerminal_) charset_->prepareForKeyPresses();
}

PosixConsole::~PosixConsole() = default;

void PosixConsole::clear() {
  fixedTexts_.putOut();
  if (terminal_->ownsWindow()) output_.write(kClearWindow);
}

void PosixConsole::paintColours() {
  fixedTexts_.putOut();
  if (terminal_->startColours()) output_.write(kProgramColours);
}

void PosixConsole::waitForKeyPress() {
  fixedTexts_.putOut();
  output_.flush();
  // A whole line or an end of input typed before the answer showed is no answer to it: it
  // is left, whole, to the next read. A line still being typed cannot be seen from here.
  if (terminal_->inputQueued()) return;
  Terminal::KeyWait wait(*terminal_);
  // One byte a read: whatever follows the key press is not this wait's to take.
  std::array<char, kLongestKeyPress> bytes{};
  std::size_t got = 0;
  do {
    if (terminal_->read({&bytes[got], 1}) == 0) break;  // the next token read meets the end
    ++got;
  } while (!isWholeKeyPress({bytes.data(), got}, *charset_) &&
           terminal_->waitForInput(kKeyPressGap));
  wait.finish();
}

void PosixConsole::close() {
  fixedTexts_.putOut();
  output_.flush();
  terminal_->giveBack();
}

std::unique_ptr<PlatformConsole> openConsole() {
  return std::make_unique<PosixConsole>(TerminalCharset::nameFromLocale());
}

void printWithoutConsole(std::string_view text) {
  writePlainly(kOutput, text);
}

}  // namespace starsign

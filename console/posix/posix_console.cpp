#include "console/posix/posix_console.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "console/posix/key_press.h"
#include "console/posix/typed_token.h"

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

}  // namespace

PosixConsole::PosixConsole(std::span<const std::string_view> fixedTexts, const std::string& charset)
    : inputIsTerminal_(isatty(kInput) == 1),
      outputTakesEscapes_(takesEscapes(kOutput)),
      charset_(charset),
      output_(kOutput),
      input_(kInput, [this] { output_.flush(); }),
      tokens_(input_, kLongestKeptToken),
      terminal_(kInput, inputIsTerminal_, kOutput) {
  for (const std::string_view text : fixedTexts) {
    shownTexts_.emplace_back(text, charset_.fromCp1251(text));
  }
}

void PosixConsole::clear() {
  if (outputTakesEscapes_) output_.write(kClearWindow);
}

void PosixConsole::setColours() {
  if (!outputTakesEscapes_) return;
  terminal_.coloursShown();
  output_.write(kProgramColours);
}

void PosixConsole::print(std::string_view cp1251) {
  // The fixed texts are constants, so they are found by where they are stored.
  for (const auto& [text, shown] : shownTexts_) {
    if (text.data() == cp1251.data() && text.size() == cp1251.size()) return output_.write(shown);
  }
  output_.write(charset_.fromCp1251(cp1251));
}

std::optional<Token> PosixConsole::readToken() {
  const std::optional<TokenBytes> bytes = tokens_.next();
  if (!bytes) return std::nullopt;
  return typedToken(*bytes, charset_, decoded_);
}

void PosixConsole::waitForKey() {
  if (!inputIsTerminal_) return;
  output_.flush();
  const TerminalState::KeyWaitMode mode(terminal_);
  // One byte a read: whatever follows the key press is not this wait's to take.
  std::string bytes;
  do {
    const std::optional<char> byte = readByte(kInput);
    if (!byte) return;  // the terminal is gone; the next token read meets the end
    bytes += *byte;
  } while (!isWholeKeyPress(bytes, charset_) && waitUntilReadable(kInput, kKeyPressGap));
}

void PosixConsole::close() {
  output_.flush();
  terminal_.restore();
}

std::unique_ptr<Console> openConsole(std::span<const std::string_view> fixedTexts) {
  return std::make_unique<PosixConsole>(fixedTexts, TerminalCharset::nameFromLocale());
}

}  // namespace starsign

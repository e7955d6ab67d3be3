#include "console/posix/posix_console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "console/posix/key_press.h"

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
    : inputIsTerminal_(isatty(kInput) == 1),
      outputTakesEscapes_(takesEscapes(kOutput)),
      coloursAllowed_(outputTakesEscapes_ && !coloursRefused()),
      charset_(charset),
      keys_(charset_),
      terminal_(kInput, inputIsTerminal_, kOutput, outputTakesEscapes_),
      signals_(terminal_),
      output_(kOutput, signals_),
      input_(kInput, signals_, [this] { output_.flush(); }),
      tokens_(input_, kLongestKeptToken) {}

void PosixConsole::clear() {
  if (terminal_.mayPaint()) output_.write(kClearWindow);
}

void PosixConsole::setColours() {
  if (coloursAllowed_ && terminal_.wantColours()) output_.write(kProgramColours);
}

void PosixConsole::print(std::string_view text) {
  output_.write(shown(text));
}

const std::string& PosixConsole::shown(std::string_view text) {
  // Found by where the text is stored: the texts printed live for the whole run.
  for (const ShownText& each : shownTexts_) {
    if (each.cp1251.data() == text.data() && each.cp1251.size() == text.size()) return each.shown;
  }
  return shownTexts_.emplace_back(ShownText{text, charset_.encode(text)}).shown;
}

std::optional<std::string_view> PosixConsole::readToken() {
  const std::optional<TokenBytes> bytes = tokens_.next();
  if (!bytes) return std::nullopt;
  return keys_.cp1251Of(*bytes);
}

void PosixConsole::waitForKey() {
  if (!inputIsTerminal_) return;
  output_.flush();
  const TerminalState::KeyWaitMode mode(terminal_);
  // One byte a read: whatever follows the key press is not this wait's to take.
  std::string bytes;
  do {
    const std::optional<char> byte = readByte(kInput, signals_);
    if (!byte) return;  // the terminal is gone; the next token read meets the end
    bytes += *byte;
  } while (!isWholeKeyPress(bytes, charset_) &&
           signals_.waitUntilReady(kInput, Readiness::kReadable, kKeyPressGap));
}

void PosixConsole::close() {
  output_.flush();
  terminal_.restore();
}

std::unique_ptr<Console> openConsole() {
  return std::make_unique<PosixConsole>(TerminalCharset::nameFromLocale());
}

void printWithoutConsole(std::string_view text) {
  const std::string shown = TerminalCharset(TerminalCharset::nameFromLocale()).encode(text);
  std::string_view left = shown;
  while (!left.empty()) {
    const ssize_t written = write(kOutput, left.data(), left.size());
    if (written > 0) {
      left.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      failWithErrno("cannot write output");
    }
  }
}

}  // namespace starsign

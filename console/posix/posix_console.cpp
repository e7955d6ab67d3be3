/*
 * Joins the terminal, its charset and the buffered output into the console the dialogue uses. Each
 * operation here that touches the window or waits puts the fixed texts out first, so that they
 * keep their place before what follows.
 */
#include "console/posix/posix_console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/posix/key_wait.h"
#include "console/posix/terminal.h"
#include "console/posix/terminal_charset.h"
#include "console/posix/write_loop.h"

namespace starsign {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Home the cursor, then erase the whole window.
constexpr std::string_view kClearWindow = "\x1b[H\x1b[2J";

// An unset TERM counts as taking escapes; only the exact value "dumb" refuses them on a terminal.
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

// Members are built in the order the class declares them, and later ones hold references to
// earlier ones: `input_` needs the terminal, `output_` and `fixedTexts_`. Moving a declaration
// could hand out a member not yet built.
PosixConsole::PosixConsole()
    : charset_(std::make_unique<TerminalCharset>(TerminalCharset::nameFromLocale())),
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

// Defined here, where Terminal and TerminalCharset are complete types, as unique_ptr needs to
// delete them.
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
  // The wait reads the terminal directly, so the prompt must be out before it begins.
  output_.flush();
  waitForKeyOrTypedText(*terminal_, tokens_, *charset_);
}

// Output goes first, while the terminal is still the program's.
void PosixConsole::close() {
  fixedTexts_.putOut();
  output_.flush();
  terminal_->giveBack();
}

void printWithoutConsole(std::string_view text) {
  writePlainly(kOutput, text);
}

}  // namespace starsign

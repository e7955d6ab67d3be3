// The console on a POSIX terminal: escape sequences for clearing and colours, termios for
// the key wait, iconv between CP1251 and the terminal's charset.
//
// Escape sequences go out only when standard output is a terminal that takes them, and the
// key wait happens only when standard input is a terminal, so pipes and files carry exactly
// the dialogue's texts and piped input runs straight through. The steps a pipe takes for each
// token are defined here, so that they are inlined into the dialogue's cycle; the terminal
// and its charset stay behind the source file.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/posix/fixed_text_runs.h"
#include "console/posix/key_matcher.h"
#include "console/posix/terminal_io.h"
#include "console/token_reader.h"

namespace starsign {

class Terminal;
class TerminalCharset;

class PosixConsole {
 public:
  // Takes the terminal's charset from the user's locale.
  PosixConsole();
  ~PosixConsole();

  void clear();

  void setColours() {
    if (coloursAllowed_) paintColours();
  }

  void print(const FixedText& text) { fixedTexts_.print(text); }

  // Inlined into the cycle whatever its size, with the token reader's own step.
  [[gnu::always_inline]] std::optional<KeyView> readToken() {
    fixedTexts_.putOut();
    const std::optional<TokenBytes> bytes = tokens_.next();
    if (!bytes) return std::nullopt;
    return keys_.cp1251Of(*bytes);
  }

  void waitForKey() {
    if (inputIsTerminal_) waitForKeyPress();
  }

  void close();

 private:
  void paintColours();
  void waitForKeyPress();

  std::unique_ptr<TerminalCharset> charset_;
  KeyMatcher keys_;
  std::unique_ptr<Terminal> terminal_;
  const bool coloursAllowed_;  // the output takes escapes, and NO_COLOR does not refuse them
  const bool inputIsTerminal_;
  TerminalOutput output_;
  FixedTextRuns fixedTexts_;
  TerminalInput input_;
  TokenReader tokens_;
};

}  // namespace starsign

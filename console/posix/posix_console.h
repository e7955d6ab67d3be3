// The console on a POSIX terminal: escape sequences for clearing and colours, termios for
// the key wait, iconv between CP1251 and the terminal's charset.
//
// Escape sequences go out only when standard output is a terminal that takes them, and the
// key wait happens only when standard input is a terminal, so pipes and files carry exactly
// the dialogue's texts and piped input runs straight through.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/posix/fd_io.h"
#include "console/posix/key_matcher.h"
#include "console/posix/signals.h"
#include "console/posix/terminal_charset.h"
#include "console/posix/terminal_state.h"
#include "console/token_reader.h"

namespace starsign {

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(const std::string& charset);

  void clear() override;
  void setColours() override;
  void print(std::string_view text) override;
  std::optional<std::string_view> readToken() override;
  void waitForKey() override;
  void close() override;

 private:
  // `text` in the terminal's charset, converted on its first print only: the dialogue
  // prints a handful of fixed texts again and again.
  const std::string& shown(std::string_view text);

  struct ShownText {
    std::string_view cp1251;
    std::string shown;
  };

  const bool inputIsTerminal_;
  const bool outputTakesEscapes_;
  const bool coloursAllowed_;  // the output takes escapes, and NO_COLOR does not refuse them
  TerminalCharset charset_;
  KeyMatcher keys_;
  std::vector<ShownText> shownTexts_;
  TerminalState terminal_;
  Signals signals_;
  FdOutput output_;
  FdInput input_;
  TokenReader tokens_;
};

}  // namespace starsign

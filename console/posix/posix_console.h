// The console on a POSIX terminal: escape sequences for clearing and colours, termios for
// the key wait, iconv between CP1251 and the terminal's charset.
//
// Escape sequences go out only when standard output is a terminal that takes them, and the
// key wait happens only when standard input is a terminal, so pipes and files carry exactly
// the dialogue's texts and piped input runs straight through.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/posix/fd_io.h"
#include "console/posix/key_matcher.h"
#include "console/posix/terminal.h"
#include "console/posix/terminal_charset.h"
#include "console/token_reader.h"

namespace starsign {

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(const std::string& charset);

  void clear() override;
  void setColours() override;
  void print(const FixedText& text) override;
  std::optional<std::string_view> readToken() override;
  void waitForKey() override;
  void close() override;

 private:
  // The text in the terminal's charset, kept in its slot from now on.
  const std::string& convert(const FixedText& text);
  void waitForKeyPress();

  const bool coloursAllowed_;  // the output takes escapes, and NO_COLOR does not refuse them
  TerminalCharset charset_;
  KeyMatcher keys_;
  // Each fixed text in the terminal's charset, in its slot once it has been printed.
  std::array<std::optional<std::string>, kFixedTextSlots> shownTexts_;
  Terminal terminal_;
  FdOutput output_;
  FdInput input_;
  TokenReader tokens_;
};

}  // namespace starsign

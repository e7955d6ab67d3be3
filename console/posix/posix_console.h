// The console on a POSIX terminal: escape sequences for clearing and colours, termios for
// the key wait, iconv between CP1251 and the terminal's charset.
//
// Escape sequences go out only when standard output is a terminal that takes them, and the
// key wait happens only when standard input is a terminal, so pipes and files carry exactly
// the dialogue's texts and piped input runs straight through. Where neither is a terminal,
// what follows each read is one text: the answer (or none), the title and the prompt.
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
  PosixConsole(const CycleOpening& opening, const std::string& charset);

  void clear() override;
  std::optional<std::string_view> readToken() override;
  void answerAndStartNext(const std::optional<FixedText>& answer) override;
  void close() override;

 private:
  void setColours() override;
  void print(const FixedText& text) override;
  void waitForKey() override;
  const std::string& pipedTextAfter(const std::optional<FixedText>& answer);
  // Once for each answer and once for none: kept out of the path every token takes.
  [[gnu::cold]] void spellPipedTextAfter(const std::optional<FixedText>& answer,
                                         std::string& text) const;

  const bool coloursAllowed_;  // the output takes escapes, and NO_COLOR does not refuse them
  TerminalCharset charset_;
  KeyMatcher keys_;
  // Each fixed text in the terminal's charset, in its slot once it has been printed.
  std::array<std::optional<std::string>, kFixedTextSlots> shownTexts_;
  // Where neither standard stream is a terminal: by the answer's slot, and for no answer,
  // what follows a read, made the first time it is needed.
  std::array<std::string, kFixedTextSlots> pipedAfterAnswer_;
  std::string pipedAfterNoAnswer_;
  Terminal terminal_;
  FdOutput output_;
  FdInput input_;
  TokenReader tokens_;
  const bool piped_;  // neither standard stream is a terminal
};

}  // namespace starsign

// What the program changes in the user's terminal, and how every way out puts it back.
//
// The program changes two things: the colours (escape sequences on standard output) and,
// during the key wait, the input mode (no line editing, no echo). Leaving normally, by a
// signal that ends the process, or by a stop (Ctrl+Z) all restore both; after `fg` the
// program's colours and, if it was waiting, the key-wait mode come back.
#pragma once

#include <string_view>

namespace starsign {

// Red text (31) on light aqua (106); erasing below the cursor gives the empty part of the
// window that background too.
inline constexpr std::string_view kProgramColours = "\x1b[31;106m\x1b[J";

// Only one may exist at a time: the signal handlers reach it through a global.
class TerminalState {
 public:
  // `inFd` is changed only when `inputIsTerminal`; colours are reset on `outFd` only once
  // coloursShown() was called.
  TerminalState(int inFd, bool inputIsTerminal, int outFd);
  ~TerminalState();
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // The program's colours are on their way to the screen.
  void coloursShown();

  // Default colours and the input mode as found. Safe to call more than once.
  void restore();

  // For as long as it lives, typed bytes reach the program at once and are not echoed;
  // Ctrl+C and Ctrl+Z still send their signals.
  class KeyWaitMode {
   public:
    explicit KeyWaitMode(TerminalState& terminal);
    ~KeyWaitMode();
    KeyWaitMode(const KeyWaitMode&) = delete;
    KeyWaitMode& operator=(const KeyWaitMode&) = delete;

   private:
    TerminalState& terminal_;
  };

 private:
  void setKeyWait(bool on);
};

}  // namespace starsign

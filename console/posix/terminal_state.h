// What the program changes in the user's terminal, and how it is put back and brought back.
//
// The program changes two things: the colours (escape sequences on standard output) and,
// during the key wait, the input mode (no line editing, no echo). It changes them only while
// its process group is the terminal's foreground group: a background job must leave the
// shell's terminal alone. Everything here runs in the program's main line, never in a signal
// handler, so what it writes always falls between whole texts.
#pragma once

#include <termios.h>

#include <string_view>

namespace starsign {

// Whether this process group owns the terminal on `fd`, as a shell decides whether a job
// is in the foreground. False for a descriptor that is not the controlling terminal.
bool inForeground(int fd);

// Red text (31) on light aqua (106); erasing below the cursor gives the empty part of the
// window that background too.
inline constexpr std::string_view kProgramColours = "\x1b[31;106m\x1b[J";

class TerminalState {
 public:
  // `inFd` is changed only when `inputIsTerminal`, colours are sent on `outFd` only when
  // `outputTakesEscapes`.
  TerminalState(int inFd, bool inputIsTerminal, int outFd, bool outputTakesEscapes);
  ~TerminalState();
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // True when clearing the window and painting it are the program's to do now.
  bool mayPaint() const;

  // The program wants its colours from now on. True when the caller is to send
  // kProgramColours now; in the background they wait for reenter(). They come back after
  // every stop.
  bool wantColours();

  // Default colours and the input mode as found; the program's state is remembered for
  // reenter(). Safe to call more than once.
  void restore();
  // The same for a process about to end: nothing that could block is done, so the colours
  // stay when the output does not take them at once (flow control, a full pipe).
  void restoreWithoutBlocking();
  // After a stop or a continue: the program's colours and, during the key wait, its input
  // mode, when the terminal is the program's again.
  void reenter();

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
  void enterKeyWaitMode();
  void leaveKeyWaitMode();
  void resetColours(bool mayBlock);
  void setMode(const termios& mode);

  int inFd_;
  int outFd_;
  bool outputTakesEscapes_;
  bool haveModes_ = false;
  termios foundMode_{};
  termios keyWaitMode_{};

  bool wantColours_ = false;      // the program painted the window at least once
  bool coloursOnScreen_ = false;  // its colours are in effect now
  bool waiting_ = false;          // the key wait is on
  bool keyModeSet_ = false;       // the terminal is in keyWaitMode_ now
};

}  // namespace starsign

// The terminal's two input modes, switched through one door: the user's own, and the key
// wait's, in which typed bytes reach the program at once and are not echoed.
#pragma once

#include <memory>

namespace starsign {

enum class InputMode { kUser, kKeyWait };

class TerminalModes {
 public:
  explicit TerminalModes(int fd);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Takes the terminal's modes now as the user's; false when it has none to give (then
  // the key wait's mode is never set).
  bool takeUsersModes();

  // Puts the terminal in `mode` unless it is there already; false with errno set when the
  // terminal refused. An interrupted switch is retried.
  bool set(InputMode mode);

  // How the user's modes echo typed text: at all (ECHO), and control characters as ^ and a
  // letter (ECHOCTL). False while the program has no modes of the user's.
  bool usersModesEcho() const;
  bool usersModesEchoControlsAsCarets() const;

 private:
  struct Modes;  // the user's and the key wait's, in the system's own form

  int fd_;
  bool haveUsersModes_ = false;
  InputMode current_ = InputMode::kUser;
  std::unique_ptr<Modes> modes_;
};

}  // namespace starsign

// The terminal's two input modes, switched through one door: the user's own, and the key
// wait's, in which typed bytes reach the program at once and are not echoed.
#pragma once

#include <termios.h>

namespace starsign {

enum class InputMode { kUser, kKeyWait };

class InputModes {
 public:
  explicit InputModes(int fd) : fd_(fd) {}

  // Takes the terminal's modes now as the user's; false when it has none to give (then
  // the key wait's mode is never set).
  bool takeUsersModes();

  // Puts the terminal in `mode` unless it is there already; false with errno set when the
  // terminal refused. An interrupted switch is retried.
  bool set(InputMode mode);

  InputMode current() const { return current_; }

 private:
  int fd_;
  bool haveUsersModes_ = false;
  InputMode current_ = InputMode::kUser;
  termios users_{};
  termios keyWait_{};
};

}  // namespace starsign

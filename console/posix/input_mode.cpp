#include "console/posix/input_mode.h"

#include <cerrno>

namespace starsign {
namespace {

termios keyWaitModeFrom(const termios& users) {
  termios mode = users;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // each byte at once, not after Enter
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the key press shows nothing
  mode.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O are keys too
  // ISIG stays on, so Ctrl+C interrupts and Ctrl+Z stops during the wait too; output
  // processing stays as the user has it, so the dialogue's line feeds still start lines.
  mode.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there...
  mode.c_cc[VTIME] = 0;  // ...and waits for it as long as it takes
  return mode;
}

}  // namespace

bool InputModes::takeUsersModes() {
  haveUsersModes_ = tcgetattr(fd_, &users_) == 0;
  if (haveUsersModes_) keyWait_ = keyWaitModeFrom(users_);
  current_ = InputMode::kUser;
  return haveUsersModes_;
}

bool InputModes::set(InputMode mode) {
  if (mode == current_ || !haveUsersModes_) return true;
  const termios& wanted = mode == InputMode::kKeyWait ? keyWait_ : users_;
  // TCSANOW: keys typed ahead stay queued, and nothing waits for the output to drain.
  int result;
  do {
    result = tcsetattr(fd_, TCSANOW, &wanted);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  current_ = mode;
  return true;
}

}  // namespace starsign

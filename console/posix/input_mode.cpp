#include "console/posix/input_mode.h"

// On Linux the modes are read and set in the kernel's own form, one ioctl each: the C
// library's tcsetattr reads them back before and after to check them, three calls a switch.
#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include <termios.h>
#endif

#include <cerrno>

namespace starsign {
namespace {

#if defined(__linux__)
using Termios = struct termios;

bool getModes(int fd, Termios& modes) {
  return ioctl(fd, TCGETS, &modes) == 0;
}

// TCSETS sets them at once (as TCSANOW): keys typed ahead stay queued, and nothing waits
// for the output to drain.
bool setModes(int fd, const Termios& modes) {
  return ioctl(fd, TCSETS, &modes) == 0;
}
#else
using Termios = termios;

bool getModes(int fd, Termios& modes) {
  return tcgetattr(fd, &modes) == 0;
}

// TCSANOW: keys typed ahead stay queued, and nothing waits for the output to drain.
bool setModes(int fd, const Termios& modes) {
  return tcsetattr(fd, TCSANOW, &modes) == 0;
}
#endif

// The raw mode of the key wait, changed from the user's in these flags only.
Termios keyWaitModeFrom(const Termios& users) {
  Termios mode = users;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // each byte at once, not after Enter
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the key press shows nothing
  mode.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O are keys too
  // ISIG stays on, so Ctrl+C interrupts and Ctrl+Z stops during the wait too; output
  // processing and flow control stay as the user has them.
  mode.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there...
  mode.c_cc[VTIME] = 0;  // ...and waits for it as long as it takes
  return mode;
}

}  // namespace

struct TerminalModes::Modes {
  Termios users{};
  Termios keyWait{};
};

TerminalModes::TerminalModes(int fd) : fd_(fd), modes_(std::make_unique<Modes>()) {}

TerminalModes::~TerminalModes() = default;

bool TerminalModes::takeUsersModes() {
  haveUsersModes_ = getModes(fd_, modes_->users);
  if (haveUsersModes_) modes_->keyWait = keyWaitModeFrom(modes_->users);
  current_ = InputMode::kUser;
  return haveUsersModes_;
}

bool TerminalModes::usersModesEcho() const {
  return haveUsersModes_ && (modes_->users.c_lflag & ECHO) != 0;
}

bool TerminalModes::usersModesEchoControlsAsCarets() const {
  return haveUsersModes_ && (modes_->users.c_lflag & ECHOCTL) != 0;
}

bool TerminalModes::set(InputMode mode) {
  if (mode == current_ || !haveUsersModes_) return true;
  const Termios& wanted = mode == InputMode::kKeyWait ? modes_->keyWait : modes_->users;
  bool done;
  do {
    done = setModes(fd_, wanted);
  } while (!done && errno == EINTR);
  if (!done) return false;
  current_ = mode;
  return true;
}

}  // namespace starsign

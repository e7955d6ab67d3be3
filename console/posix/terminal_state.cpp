#include "console/posix/terminal_state.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

namespace starsign {
namespace {

// Default colours; erasing below the cursor gives the empty part of the window back its
// own background. What the dialogue printed stays on the screen.
constexpr std::string_view kDefaultColours = "\x1b[0m\x1b[J";

bool writableNow(int fd) {
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(fd, &fds);
  timeval now{};
  return select(fd + 1, nullptr, &fds, nullptr, &now) == 1;
}

// A short sequence, whole or not at all as far as the terminal allows: a terminal that is
// gone or refuses it leaves nothing more to do.
void writeSequence(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

bool inForeground(int fd) {
  return tcgetpgrp(fd) == getpgrp();
}

TerminalState::TerminalState(int inFd, bool inputIsTerminal, int outFd, bool outputTakesEscapes)
    : inFd_(inFd), outFd_(outFd), outputTakesEscapes_(outputTakesEscapes) {
  haveModes_ = inputIsTerminal && tcgetattr(inFd, &foundMode_) == 0;
  if (!haveModes_) return;
  keyWaitMode_ = foundMode_;
  keyWaitMode_.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // each byte at once, not after Enter
  keyWaitMode_.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the key press shows nothing
  keyWaitMode_.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O are keys too
  // ISIG stays on, so Ctrl+C interrupts and Ctrl+Z stops during the wait too.
  keyWaitMode_.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there...
  keyWaitMode_.c_cc[VTIME] = 0;  // ...and waits for it as long as it takes
}

TerminalState::~TerminalState() {
  restore();
}

bool TerminalState::mayPaint() const {
  return outputTakesEscapes_ && inForeground(outFd_);
}

bool TerminalState::wantColours() {
  wantColours_ = true;
  coloursOnScreen_ = mayPaint();
  return coloursOnScreen_;
}

void TerminalState::restore() {
  leaveKeyWaitMode();
  resetColours(true);
}

void TerminalState::restoreWithoutBlocking() {
  leaveKeyWaitMode();  // tcsetattr(TCSANOW) never waits for the output
  resetColours(false);
}

void TerminalState::reenter() {
  if (wantColours_ && mayPaint()) {
    writeSequence(outFd_, kProgramColours);
    coloursOnScreen_ = true;
  }
  if (waiting_) enterKeyWaitMode();
}

void TerminalState::enterKeyWaitMode() {
  if (!haveModes_ || !inForeground(inFd_)) return;
  setMode(keyWaitMode_);
  keyModeSet_ = true;
}

void TerminalState::leaveKeyWaitMode() {
  // From the background the mode cannot be set back; the shell puts its own back anyway.
  if (keyModeSet_ && inForeground(inFd_)) setMode(foundMode_);
  keyModeSet_ = false;
}

void TerminalState::resetColours(bool mayBlock) {
  if (!coloursOnScreen_) return;
  coloursOnScreen_ = false;
  // In the background the colours are no longer on the user's screen to take back, and
  // a write there could stop the process (stty tostop).
  if (!inForeground(outFd_)) return;
  if (mayBlock || writableNow(outFd_)) writeSequence(outFd_, kDefaultColours);
}

void TerminalState::setMode(const termios& mode) {
  // TCSANOW: keys typed ahead stay queued, as they would with no mode change.
  while (tcsetattr(inFd_, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

TerminalState::KeyWaitMode::KeyWaitMode(TerminalState& terminal) : terminal_(terminal) {
  terminal_.waiting_ = true;
  terminal_.enterKeyWaitMode();
}

TerminalState::KeyWaitMode::~KeyWaitMode() {
  terminal_.waiting_ = false;
  terminal_.leaveKeyWaitMode();
}

}  // namespace starsign

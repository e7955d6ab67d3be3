#include "console/posix/terminal_state.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace starsign {
namespace {

// Default colours; erasing below the cursor gives the empty part of the window back its
// own background. What the dialogue printed stays on the screen.
constexpr std::string_view kDefaultColours = "\x1b[0m\x1b[J";

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Everything the signal handlers need, and nothing else.
struct SharedState {
  int inFd = -1;
  int outFd = -1;
  bool haveModes = false;
  termios foundMode{};
  termios keyWaitMode{};
  volatile sig_atomic_t coloured = 0;
  volatile sig_atomic_t waiting = 0;
};
SharedState shared;

void writeQuietly(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(shared.outFd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nothing more can be done for a terminal that is gone
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void setMode(const termios& mode) {
  // TCSANOW: keys typed ahead stay queued, as they would with no mode change.
  if (shared.haveModes) tcsetattr(shared.inFd, TCSANOW, &mode);
}

// Async-signal-safe: write and tcsetattr only.
void restoreFoundState() {
  if (shared.waiting) setMode(shared.foundMode);
  if (shared.coloured) writeQuietly(kDefaultColours);
}

void reenterProgramState() {
  if (shared.coloured) writeQuietly(kProgramColours);
  if (shared.waiting) setMode(shared.keyWaitMode);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a read interrupted by a stop goes on after `fg`
  sigaction(signal, &action, nullptr);
}

// Delivers `signal` with its default action now, from inside its own handler.
void raiseByDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void onEndingSignal(int signal) {
  restoreFoundState();
  raiseByDefault(signal);  // the process ends as the signal says, so its parent sees why
}

void onStop(int signal) {
  const int savedErrno = errno;
  restoreFoundState();
  raiseByDefault(signal);  // stops here; runs on after SIGCONT
  install(signal, onStop);
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  reenterProgramState();
  errno = savedErrno;
}

bool isIgnored(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// Keeps the handled signals from arriving while the state they read is being changed.
class HandledSignalsHeld {
 public:
  HandledSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HandledSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HandledSignalsHeld(const HandledSignalsHeld&) = delete;
  HandledSignalsHeld& operator=(const HandledSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace

TerminalState::TerminalState(int inFd, bool inputIsTerminal, int outFd) {
  shared.inFd = inFd;
  shared.outFd = outFd;
  shared.haveModes = inputIsTerminal && tcgetattr(inFd, &shared.foundMode) == 0;
  if (shared.haveModes) {
    termios& mode = shared.keyWaitMode;
    mode = shared.foundMode;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // each byte at once, not after Enter
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the key press shows nothing
    mode.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O are keys like others
    // ISIG stays on, so Ctrl+C interrupts and Ctrl+Z stops during the wait too.
    mode.c_cc[VMIN] = 1;   // a read returns as soon as one byte is there...
    mode.c_cc[VTIME] = 0;  // ...and waits for it as long as it takes
  }
  // A signal ignored from the start (nohup, a background job) stays ignored.
  for (const int signal : kEndingSignals) {
    if (!isIgnored(signal)) install(signal, onEndingSignal);
  }
  if (!isIgnored(SIGTSTP)) install(SIGTSTP, onStop);
  install(SIGCONT, onContinue);
}

// The handlers stay installed: with nothing left to restore they only end or stop the
// process as the default action would.
TerminalState::~TerminalState() {
  restore();
}

void TerminalState::coloursShown() {
  shared.coloured = 1;
}

void TerminalState::restore() {
  const HandledSignalsHeld held;
  restoreFoundState();
  shared.coloured = 0;
  shared.waiting = 0;
}

void TerminalState::setKeyWait(bool on) {
  const HandledSignalsHeld held;
  setMode(on ? shared.keyWaitMode : shared.foundMode);
  shared.waiting = on ? 1 : 0;
}

TerminalState::KeyWaitMode::KeyWaitMode(TerminalState& terminal) : terminal_(terminal) {
  terminal_.setKeyWait(true);
}

TerminalState::KeyWaitMode::~KeyWaitMode() {
  terminal_.setKeyWait(false);
}

}  // namespace starsign

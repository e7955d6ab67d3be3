#include "console/posix/signals.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/posix/terminal_state.h"

namespace starsign {
namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The stops the kernel raises in a background job's read or write (SIGTSTP is kept pending
// instead, see PendingSignalWatch).
constexpr std::array kTerminalStops = {SIGTTIN, SIGTTOU};

// What the handlers note, for the main line to act on. A continue cancels a stop noted
// before it, as the kernel does with stop signals still pending when SIGCONT comes.
volatile sig_atomic_t notedEnding = 0;  // the ending signal, or 0
volatile sig_atomic_t notedStop = 0;    // SIGTTIN or SIGTTOU, or 0
volatile sig_atomic_t notedContinue = 0;

void noteEnding(int signal) {
  notedEnding = signal;
}

void noteStop(int signal) {
  notedStop = signal;
}

void noteContinue(int) {
  notedStop = 0;
  notedContinue = 1;
}

bool isIgnored(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void setAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // The handlers never run inside one another, so each sees the others' notes whole.
  sigemptyset(&action.sa_mask);
  for (const int each : kEndingSignals) sigaddset(&action.sa_mask, each);
  for (const int each : kTerminalStops) sigaddset(&action.sa_mask, each);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns, to act at once
  sigaction(signal, &action, nullptr);
}

sigset_t only(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

timespec remainingOf(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return {};
  return {static_cast<time_t>(left.count() / 1'000'000'000),
          static_cast<long>(left.count() % 1'000'000'000)};
}

}  // namespace

Signals::Signals(TerminalState& terminal) : terminal_(terminal), stopWatched_(!isIgnored(SIGTSTP)) {
  sigprocmask(SIG_SETMASK, nullptr, &found_);
  held_ = found_;
  letIn_ = found_;
  for (const int signal : kEndingSignals) {
    if (isIgnored(signal)) continue;
    setAction(signal, noteEnding);
    sigaddset(&held_, signal);
    sigdelset(&letIn_, signal);
  }
  for (const int signal : kTerminalStops) {
    if (isIgnored(signal)) continue;
    setAction(signal, noteStop);
    sigdelset(&held_, signal);
    sigdelset(&letIn_, signal);
  }
  setAction(SIGCONT, noteContinue);
  sigdelset(&held_, SIGCONT);
  sigdelset(&letIn_, SIGCONT);
  if (stopWatched_) {
    // Blocked at all times and left at its default action, so that it stops the program
    // the moment it is let through.
    std::signal(SIGTSTP, SIG_DFL);
    sigaddset(&held_, SIGTSTP);
    sigaddset(&letIn_, SIGTSTP);
  }
  sigprocmask(SIG_SETMASK, &held_, nullptr);
  if (stopWatched_) stopWatch_.emplace(SIGTSTP);
  stopMayBePending_ = stopWatched_;
  // Without a watch, Ctrl+Z must still stop the program, if with the terminal as it is.
  if (stopWatched_ && stopWatch_->fd() < 0) {
    stopWatched_ = false;
    stopMayBePending_ = false;
    const sigset_t stop = only(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    sigdelset(&held_, SIGTSTP);
    sigdelset(&letIn_, SIGTSTP);
  }
}

Signals::~Signals() {
  terminal_.restore();
  for (const int signal : kEndingSignals) {
    if (!isIgnored(signal)) std::signal(signal, SIG_DFL);
  }
  for (const int signal : kTerminalStops) {
    if (!isIgnored(signal)) std::signal(signal, SIG_DFL);
  }
  std::signal(SIGCONT, SIG_DFL);
  sigprocmask(SIG_SETMASK, &found_, nullptr);
}

bool Signals::waitUntilReady(int fd, Readiness readiness,
                             std::optional<std::chrono::milliseconds> timeout, bool atWholeText) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
  // A pending stop wakes the wait only where it may be taken.
  const int stopFd = atWholeText && stopWatched_ ? stopWatch_->fd() : -1;
  for (;;) {
    actOnNoted(atWholeText);
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(fd, readiness == Readiness::kReadable ? &readable : &writable);
    if (stopFd >= 0) FD_SET(stopFd, &readable);
    timespec limit{};
    if (deadline) limit = remainingOf(*deadline);
    // Atomically lets the held signals in for the wait alone: one that came while the
    // program was busy is delivered here and ends the wait at once.
    const int ready = pselect(std::max(fd, stopFd) + 1, &readable, &writable, nullptr,
                              deadline ? &limit : nullptr, &letIn_);
    if (ready > 0 && stopFd >= 0 && FD_ISSET(stopFd, &readable)) stopMayBePending_ = true;
    if (ready > 0 && (FD_ISSET(fd, &readable) || FD_ISSET(fd, &writable))) return true;
    if (ready == 0) return false;
    // Any error but EINTR shows again, with its reason, in the read or write that follows.
    if (ready < 0 && errno != EINTR) return true;
  }
}

ssize_t Signals::interruptibleWrite(int fd, std::string_view bytes) {
  sigprocmask(SIG_SETMASK, &letIn_, nullptr);
  ssize_t written = -1;
  errno = EINTR;
  // A signal that was waiting is delivered as the mask opens; then the write waits too.
  if (!notedEnding) written = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  sigprocmask(SIG_SETMASK, &held_, nullptr);
  errno = error;
  return written;
}

void Signals::actOnNoted(bool atWholeText) {
  if (const int signal = notedEnding) endBy(signal);
  if (atWholeText && stopMayBePending_) {
    stopMayBePending_ = false;
    if (stopWatch_->pending()) {
      takePendingStop();
      reenterOwed_ = true;
    }
  }
  // SIGTTIN and SIGTTOU come only to a job in the background, where nothing is written to
  // the terminal; they cannot wait, or the read or write that raised one would raise it
  // again and again.
  if (notedStop && (atWholeText || !terminal_.mayPaint())) {
    stopByNoted();
    reenterOwed_ = true;
  }
  if (notedContinue) {
    notedContinue = 0;
    reenterOwed_ = true;
  }
  if (reenterOwed_ && atWholeText) {
    reenterOwed_ = false;
    terminal_.reenter();
  }
}

void Signals::endBy(int signal) {
  terminal_.restoreWithoutBlocking();
  std::signal(signal, SIG_DFL);
  const sigset_t ending = only(signal);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  kill(getpid(), signal);  // the process ends as the signal says, so its parent sees why
  std::_Exit(128 + signal);
}

void Signals::takePendingStop() {
  terminal_.restore();
  // The user's own SIGTSTP stops the program here, unless a SIGCONT has discarded it since;
  // the kernel drops it for an orphaned process group, which no shell can continue.
  const sigset_t stop = only(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
}

void Signals::stopByNoted() {
  // Take the note with the handlers kept out, so that a continue either cancelled it
  // already or is seen after.
  sigset_t all = held_;
  for (const int each : kTerminalStops) sigaddset(&all, each);
  sigaddset(&all, SIGCONT);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  const int signal = notedStop;
  notedStop = 0;
  notedContinue = 0;
  sigprocmask(SIG_SETMASK, &held_, nullptr);
  if (signal == 0) return;

  terminal_.restore();

  // Stop by the same signal with its default action, so that the shell reports it. It is
  // sent while blocked, so that a continue from then on discards it, as the kernel does;
  // one that came before is seen in the note, and the stop is dropped.
  const sigset_t stop = only(signal);
  std::signal(signal, SIG_DFL);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  kill(getpid(), signal);
  if (notedContinue) std::signal(signal, SIG_IGN);  // discards the pending stop
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);         // stops here until SIGCONT
  setAction(signal, noteStop);
}

}  // namespace starsign

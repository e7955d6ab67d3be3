#include "console/posix/signal_handlers.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

namespace starsign {
namespace {

// Asynchronous signals whose default action ends the process. Not SIGPIPE, which ends the
// program on a closed pipe as it would any filter, and not the faults raised by the
// program's own instructions (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT):
// a handler cannot return from those, and catching them would hide the sanitizers' reports.
constexpr std::array kFixedEndingSignals = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};
constexpr std::array kStops = {SIGTSTP, SIGTTIN, SIGTTOU};

volatile sig_atomic_t endingNote = 0;  // the ending signal, or 0
volatile sig_atomic_t continueNotes = 0;

void noteEnding(int signal) {
  endingNote = signal;
}

void noteContinue(int) {
  continueNotes = continueNotes + 1;
}

bool isIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// How often the program has given up the processor of its own accord, or -1 when the
// system does not say.
long timesAsleep() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_nvcsw : -1;
}

template <typename Each>
void forEachEndingSignal(Each each) {
  for (const int signal : kFixedEndingSignals) each(signal);
#if defined(SIGRTMIN)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
#endif
}

}  // namespace

SignalHandlers::SignalHandlers() {
  sigprocmask(SIG_SETMASK, nullptr, &found_);
  sigemptyset(&endings_);
  sigemptyset(&stops_);
  forEachEndingSignal([this](int signal) {
    if (!isIgnored(signal)) sigaddset(&endings_, signal);
  });
  caught_ = endings_;
  sigaddset(&caught_, SIGCONT);
  for (const int signal : kStops) {
    if (!isIgnored(signal)) sigaddset(&stops_, signal);
  }

  struct sigaction action {};
  // The handlers never run inside one another, so each sees the others' notes whole.
  action.sa_mask = caught_;
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns, to act at once
  mainLine_ = found_;
  wait_ = found_;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&caught_, signal) != 1) continue;
    action.sa_handler = signal == SIGCONT ? noteContinue : noteEnding;
    sigaction(signal, &action, nullptr);
    sigaddset(&mainLine_, signal);
    // An ending signal blocked by whoever started the program still ends it.
    sigdelset(&wait_, signal);
  }
  for (const int signal : kStops) {
    if (sigismember(&stops_, signal) != 1) continue;
    std::signal(signal, SIG_DFL);
    sigaddset(&mainLine_, signal);
    sigaddset(&wait_, signal);
  }
  letThrough_ = wait_;
  for (const int signal : kStops) sigdelset(&letThrough_, signal);
  backgroundRead_ = wait_;
  sigdelset(&backgroundRead_, SIGTSTP);
  sigprocmask(SIG_SETMASK, &mainLine_, nullptr);
}

SignalHandlers::~SignalHandlers() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&caught_, signal) == 1) std::signal(signal, SIG_DFL);
  }
  sigprocmask(SIG_SETMASK, &found_, nullptr);
}

int SignalHandlers::notedEnding() {
  return endingNote;
}

unsigned long SignalHandlers::continuesNoted() {
  return static_cast<unsigned long>(continueNotes);
}

SignalHandlers::StopsLetThrough SignalHandlers::letStopsThrough() const {
  const unsigned long continuesBefore = continuesNoted();
  const long sleepsBefore = timesAsleep();
  sigprocmask(SIG_SETMASK, &letThrough_, nullptr);
  sigprocmask(SIG_SETMASK, &mainLine_, nullptr);
  // Nothing else in between gives up the processor: a sleep there was a stop.
  const long sleepsAfter = timesAsleep();
  return {.stopped = sleepsBefore >= 0 && sleepsAfter > sleepsBefore,
          .continued = continuesNoted() != continuesBefore};
}

void SignalHandlers::leaveStopsToTheKernel() {
  for (const int signal : kStops) {
    if (sigismember(&stops_, signal) != 1) continue;
    sigdelset(&mainLine_, signal);
    sigdelset(&wait_, signal);
    sigdelset(&backgroundRead_, signal);
  }
  sigemptyset(&stops_);
  sigprocmask(SIG_SETMASK, &mainLine_, nullptr);
}

void SignalHandlers::endBy(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace starsign

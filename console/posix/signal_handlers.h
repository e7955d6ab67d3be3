// The signals the program answers, and the handlers that only note them for the main line.
//
// Ending signals (Ctrl+C, SIGTERM, SIGHUP and every other asynchronous signal whose default
// action ends the process) and SIGCONT are blocked in the main line and let in only while it
// waits or writes; their handlers note what came. The stops (SIGTSTP, SIGTTIN, SIGTTOU) are
// never caught: they stay blocked at their default action, so that a stop waits pending
// until the terminal is in order, and a SIGCONT sent meanwhile discards it as the kernel
// does. Signals ignored from the start (nohup, a background job) stay ignored.
#pragma once

#include <signal.h>

#include <cerrno>

namespace starsign {

// Only one may exist at a time: the handlers reach what they note through globals.
class SignalHandlers {
 public:
  SignalHandlers();
  // The handlers and the mask as found, so that a signal still pending takes its default
  // action.
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // The main line's mask: every handled signal and every stop blocked.
  const sigset_t& mainLineMask() const { return mainLine_; }
  // While waiting or writing: the ending signals and SIGCONT let in, the stops still held.
  const sigset_t& waitMask() const { return wait_; }
  // For a read made from the background: the wait mask with SIGTSTP let through as well.
  // The terminal is the user's then, so the kernel may stop the program at once; held, a
  // Ctrl+Z would wait for a key when `fg` comes just before the read and it blocks.
  const sigset_t& backgroundReadMask() const { return backgroundRead_; }
  // The ending signals given a noting handler: those not ignored at start.
  const sigset_t& endings() const { return endings_; }
  // The stops that were not ignored at start; they are the ones ever let through.
  const sigset_t& stops() const { return stops_; }
  bool handlesStop(int signal) const { return sigismember(&stops_, signal) == 1; }

  // The ending signal noted so far, or 0.
  static int notedEnding();
  // How many continues have been noted since start; a change means one came.
  static unsigned long continuesNoted();

  struct StopsLetThrough {
    bool stopped;    // the program was stopped, not only sent a stop that a continue overtook
    bool continued;  // a continue was noted meanwhile
  };
  // Lets the held stops through, then holds them again: a pending one stops the program
  // here until a continue.
  StopsLetThrough letStopsThrough() const;

  // For a system that cannot watch pending signals: the stops are left unblocked at their
  // default action, so they still stop the program, with the terminal as it is.
  void leaveStopsToTheKernel();

  // Ends the process by `signal` as its default action would, so that its parent sees why.
  [[noreturn]] static void endBy(int signal);

  // For as long as it lives, the wait mask (or `mask`) is on, so that an ending signal
  // interrupts a call made meanwhile; errno as that call left it outlives the main line's
  // mask.
  class WaitMaskOn {
   public:
    explicit WaitMaskOn(const SignalHandlers& handlers)
        : WaitMaskOn(handlers, handlers.waitMask()) {}
    WaitMaskOn(const SignalHandlers& handlers, const sigset_t& mask) : handlers_(handlers) {
      sigprocmask(SIG_SETMASK, &mask, nullptr);
    }
    ~WaitMaskOn() {
      const int error = errno;
      sigprocmask(SIG_SETMASK, &handlers_.mainLineMask(), nullptr);
      errno = error;
    }
    WaitMaskOn(const WaitMaskOn&) = delete;
    WaitMaskOn& operator=(const WaitMaskOn&) = delete;

   private:
    const SignalHandlers& handlers_;
  };

 private:
  sigset_t found_{};
  sigset_t mainLine_{};
  sigset_t wait_{};
  sigset_t letThrough_{};  // the wait mask without the stops
  sigset_t backgroundRead_{};
  sigset_t endings_{};
  sigset_t stops_{};
  sigset_t caught_{};  // the signals given a noting handler: the endings and SIGCONT
};

}  // namespace starsign

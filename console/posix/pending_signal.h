// A descriptor that turns readable while one of a set of blocked signals is pending,
// without taking it.
//
// This lets the program keep its stops pending rather than catch them: a stop the program
// then lets through is the sender's own, so a SIGCONT sent after it discards it, as the
// kernel does for a stop that is not caught. Sending itself a new stop instead would discard
// a SIGCONT in flight at that very moment, and leave the program stopped after the last
// continue.
#pragma once

#include <signal.h>

namespace starsign {

class PendingSignalWatch {
 public:
  // `signals` must be blocked for as long as this lives.
  explicit PendingSignalWatch(const sigset_t& signals);
  ~PendingSignalWatch();
  PendingSignalWatch(const PendingSignalWatch&) = delete;
  PendingSignalWatch& operator=(const PendingSignalWatch&) = delete;

  // The descriptor to wait on, or -1 when the system gave none.
  int fd() const { return fd_; }

  // Whether one of the signals is pending now; readiness may outlast it, so this is what
  // counts. True when the system cannot tell: letting a stop through that is not pending
  // does nothing.
  bool anyPending();

 private:
  sigset_t signals_;
  int fd_ = -1;
};

}  // namespace starsign

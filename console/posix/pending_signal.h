// A descriptor that turns readable while one of a set of signals is pending, without taking
// it: the one way a wait learns that a signal waits.
//
// A wait cannot count on having its signals delivered: Linux's pselect, when a descriptor
// is ready at once, puts the old mask back without delivering the signals its own mask let
// in, so input that is always ready would keep an ending signal out for good. The watch is
// in every wait's set instead, and says which signals are pending.
//
// It also lets the program keep its stops pending rather than catch them: a stop the program
// then lets through is the sender's own, so a SIGCONT sent after it discards it, as the
// kernel does for a stop that is not caught. Sending itself a new stop instead would discard
// a SIGCONT in flight at that very moment, and leave the program stopped after the last
// continue.
#pragma once

#include <signal.h>

namespace starsign {

class PendingSignalWatch {
 public:
  // The signals must be blocked outside the waits for as long as this lives, so that one
  // sent meanwhile stays pending until it is looked for.
  PendingSignalWatch(const sigset_t& endings, const sigset_t& stops);
  ~PendingSignalWatch();
  PendingSignalWatch(const PendingSignalWatch&) = delete;
  PendingSignalWatch& operator=(const PendingSignalWatch&) = delete;

  // The descriptor to wait on, or -1 when the system gave none.
  int fd() const { return fd_; }

  struct Pending {
    int ending = 0;     // an ending signal that is pending, or 0
    bool stop = false;  // whether a stop is pending
  };

  // Which of the signals are pending now; readiness may outlast them, so this is what
  // counts. Where the system cannot tell, no ending (its handler notes it once it is let
  // in), and a stop when there is a descriptor to have woken the wait: letting a stop
  // through that is not pending does nothing.
  Pending pending();

 private:
  sigset_t endings_;
  sigset_t stops_;
  int fd_ = -1;
};

}  // namespace starsign

// A descriptor that turns readable while a blocked signal is pending, without taking it.
//
// This lets the program keep SIGTSTP pending rather than catch it: a stop the program then
// lets through is the user's own, so a SIGCONT sent after it discards it, as the kernel does
// for a stop that is not caught. Sending itself a new stop instead would discard a SIGCONT
// in flight at that very moment, and leave the program stopped after the last continue.
#pragma once

namespace starsign {

class PendingSignalWatch {
 public:
  // `signal` must be blocked for as long as this lives.
  explicit PendingSignalWatch(int signal);
  ~PendingSignalWatch();
  PendingSignalWatch(const PendingSignalWatch&) = delete;
  PendingSignalWatch& operator=(const PendingSignalWatch&) = delete;

  // The descriptor to wait on, or -1 when the system gave none.
  int fd() const { return fd_; }

  // Whether the signal is pending now; readiness may outlast it, so this is what counts.
  bool pending();

 private:
  int signal_;
  int fd_ = -1;
};

}  // namespace starsign

#include "console/posix/pending_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/signalfd.h>
#else
#include <sys/event.h>
#include <sys/time.h>
#include <sys/types.h>
#endif

namespace starsign {
namespace {

// Above the standard streams: started with one of them closed, the program must not find
// its own descriptor there.
int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

}  // namespace

#if defined(__linux__)

// A signalfd is readable while one of its signals is pending; it takes one only when read,
// and it is never read.
PendingSignalWatch::PendingSignalWatch(const sigset_t& signals) : signals_(signals) {
  fd_ = aboveStandardStreams(signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK));
}

#else

// kqueue records each time a signal is sent, even while it is blocked, and takes none.
PendingSignalWatch::PendingSignalWatch(const sigset_t& signals) : signals_(signals) {
  fd_ = aboveStandardStreams(kqueue());
  if (fd_ < 0) return;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&signals_, signal) != 1) continue;
    struct kevent change;
    EV_SET(&change, signal, EVFILT_SIGNAL, EV_ADD | EV_CLEAR, 0, 0, nullptr);
    if (kevent(fd_, &change, 1, nullptr, 0, nullptr) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

#endif

PendingSignalWatch::~PendingSignalWatch() {
  if (fd_ >= 0) close(fd_);
}

bool PendingSignalWatch::anyPending() {
#if !defined(__linux__)
  // Take the recorded events, so that the descriptor waits for the next one.
  struct kevent event;
  const timespec now{};
  while (kevent(fd_, nullptr, 0, &event, 1, &now) > 0) {
  }
#endif
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return true;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&signals_, signal) == 1 && sigismember(&pending, signal) == 1) return true;
  }
  return false;
}

}  // namespace starsign

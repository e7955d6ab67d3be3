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

sigset_t bothOf(const sigset_t& some, const sigset_t& others) {
  sigset_t both = some;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&others, signal) == 1) sigaddset(&both, signal);
  }
  return both;
}

}  // namespace

#if defined(__linux__)

// A signalfd is readable while one of its signals is pending; it takes one only when read,
// and it is never read.
PendingSignalWatch::PendingSignalWatch(const sigset_t& endings, const sigset_t& stops)
    : endings_(endings), stops_(stops) {
  const sigset_t watched = bothOf(endings_, stops_);
  fd_ = aboveStandardStreams(signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK));
}

#else

// kqueue records each time a signal is sent, even while it is blocked, and takes none.
PendingSignalWatch::PendingSignalWatch(const sigset_t& endings, const sigset_t& stops)
    : endings_(endings), stops_(stops) {
  fd_ = aboveStandardStreams(kqueue());
  if (fd_ < 0) return;
  const sigset_t watched = bothOf(endings_, stops_);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&watched, signal) != 1) continue;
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

PendingSignalWatch::Pending PendingSignalWatch::pending() {
#if !defined(__linux__)
  // Take the recorded events, so that the descriptor waits for the next one.
  struct kevent event;
  const timespec now{};
  while (fd_ >= 0 && kevent(fd_, nullptr, 0, &event, 1, &now) > 0) {
  }
#endif
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return {.ending = 0, .stop = fd_ >= 0};
  Pending found;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&pending, signal) != 1) continue;
    if (found.ending == 0 && sigismember(&endings_, signal) == 1) found.ending = signal;
    if (sigismember(&stops_, signal) == 1) found.stop = true;
  }
  return found;
}

}  // namespace starsign

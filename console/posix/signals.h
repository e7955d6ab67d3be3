// The signals a terminal program must answer (ending, stopping, continuing), taken in the
// program's main line rather than in their handlers.
//
// The handlers only note what arrived. The main line keeps the ending signals blocked and
// lets them in only while it waits for its input or output (pselect) or writes, so each is
// noticed at once and acted on where the output stands between whole texts: nothing the
// program writes is ever split by a sequence of its own. SIGTSTP is never caught: it stays
// pending, wakes the wait through a PendingSignalWatch, and is let through once the terminal
// is put back. SIGCONT, SIGTTIN and SIGTTOU are never blocked, since the kernel raises the
// last two inside a background job's read or write, which they must interrupt.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "console/posix/pending_signal.h"

namespace starsign {

class TerminalState;

enum class Readiness { kReadable, kWritable };

// Only one may exist at a time: the handlers reach what they note through globals.
class Signals {
 public:
  // Signals ignored from the start (nohup, a background job) stay ignored.
  explicit Signals(TerminalState& terminal);
  // Puts the terminal back, then the handlers and the signal mask as they were, so that a
  // signal still pending takes its default action.
  ~Signals();
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  // Waits until `fd` is ready, at most `timeout` (for ever when none); false when the time
  // ran out. Signals that arrive meanwhile are acted on: an ending one ends the process as
  // its default action would, a stop puts the terminal back and stops, and a continue
  // brings the program's state back. Only `atWholeText` may a stop or a continue write to
  // the terminal; otherwise they wait for the next call that is (a stop from Ctrl+Z waits
  // for the next read, before which all output is written out).
  bool waitUntilReady(int fd, Readiness readiness, std::optional<std::chrono::milliseconds> timeout,
                      bool atWholeText = true);

  // Acts on the signals noted so far, as a wait does; the program's output stands between
  // whole texts, or `atWholeText` says it does not.
  void actOnNoted(bool atWholeText = true);

  // write(2) with the signals let in, so that a write blocked by flow control (Ctrl+S) or a
  // full pipe is interrupted by them; EINTR then, and the next wait acts on them.
  ssize_t interruptibleWrite(int fd, std::string_view bytes);

 private:
  [[noreturn]] void endBy(int signal);
  void takePendingStop();
  void stopByNoted();

  TerminalState& terminal_;
  bool stopWatched_;  // SIGTSTP is held pending for the main line to let through
  std::optional<PendingSignalWatch> stopWatch_;
  sigset_t found_{};  // the mask as found
  sigset_t held_{};   // the main line's mask: the found one with the held signals added
  sigset_t letIn_{};  // while waiting and writing: the found one without any handled signal
  bool stopMayBePending_ = false;  // the watch said so, and sigpending() is to tell
  bool reenterOwed_ = false;
};

}  // namespace starsign

#include "console/posix/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "console/console.h"

namespace starsign {
namespace {

// Default colours; erasing below the cursor gives the empty part of the window back its
// own background. What the dialogue printed stays on the screen.
constexpr std::string_view kDefaultColours = "\x1b[0m\x1b[J";
// The same after a line feed: the erase then clears the fresh line too.
constexpr std::string_view kFreshLineInDefaultColours = "\n\x1b[0m\x1b[J";
static_assert(kFreshLineInDefaultColours.substr(1) == kDefaultColours);

// How long an ending signal waits for the terminal to take the rest of a text it cut.
constexpr std::chrono::milliseconds kFinishingTime(50);

timespec timeLeftUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return {};
  return {static_cast<time_t>(left.count() / 1'000'000'000),
          static_cast<long>(left.count() % 1'000'000'000)};
}

// A closed input, or one open for writing only, fails its first read: found at start, it
// fails before the window is touched.
void requireReadable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) errno = EBADF;
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) failWithErrno("cannot read input");
}

// Drops a stop the program sent itself and no longer wants, before it is let through: a
// pending signal whose action is set to SIG_IGN is discarded, blocked or not, and the
// action it had is put back at once. (sigtimedwait, which would take it, is missing on
// macOS; sigwait after sigpending would hang were a continue to discard it in between.)
void discardPending(int signal) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction kept {};
  if (sigaction(signal, &ignore, &kept) == 0) sigaction(signal, &kept, nullptr);
}

// The descriptor through which the echo reaches the terminal `inFd` reads, or -1.
int echoFdFor(int inFd, int outFd) {
  struct stat input {};
  struct stat output {};
  if (fstat(inFd, &input) != 0 || !S_ISCHR(input.st_mode)) return -1;
  if (fstat(outFd, &output) == 0 && S_ISCHR(output.st_mode) && output.st_rdev == input.st_rdev) {
    return outFd;
  }
  const int flags = fcntl(inFd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY ? inFd : -1;
}

// What is left of the whole text that the first `done` bytes end inside; nothing before
// the first byte is written.
std::string_view unfinishedText(std::string_view bytes, std::span<const std::uint32_t> textEnds,
                                std::size_t done) {
  if (done == 0) return {};
  const auto end = std::lower_bound(textEnds.begin(), textEnds.end(), done);
  const std::size_t textEnd = end == textEnds.end() ? bytes.size() : *end;
  return bytes.substr(done, textEnd - done);
}

// Typed text as the kernel echoes it: under ECHOCTL a control character other than tab and
// newline shows as ^ and a letter (DEL as ^?), so that pasted escapes are not obeyed. Line
// feeds become CR LF, or not, on their way out as the user's output modes say.
std::string echoedAs(std::string_view typed, bool carets) {
  std::string shown;
  shown.reserve(typed.size());
  for (const char byte : typed) {
    const auto code = static_cast<unsigned char>(byte);
    if (carets && (code < 0x20 || code == 0x7f) && byte != '\t' && byte != '\n') {
      shown += '^';
      shown += static_cast<char>(code ^ 0x40);
    } else {
      shown += byte;
    }
  }
  return shown;
}

}  // namespace

Terminal::Terminal(int inFd, int outFd, bool outputTakesEscapes)
    : pendingSignals_(handlers_.endings(), handlers_.stops()),
      inFd_(inFd),
      outFd_(outFd),
      inputIsTerminal_(isatty(inFd) == 1),
      outputIsTerminal_(isatty(outFd) == 1),
      outputTakesEscapes_(outputTakesEscapes),
      echoFd_(inputIsTerminal_ ? echoFdFor(inFd, outFd) : -1),
      ownGroup_(getpgrp()),
      modes_(inFd) {
  requireReadable(inFd_);
  // Without a watch no wait wakes for a stop: the kernel stops the program, if with the
  // terminal as it is.
  if (pendingSignals_.fd() < 0) handlers_.leaveStopsToTheKernel();
  foreground_ = askForeground();
  if (foreground_) takeOver();
}

Terminal::~Terminal() {
  try {
    release();
  } catch (...) {
    // The dialogue already ends with a failure (or memory ran out); nothing more to tell.
  }
}

bool Terminal::askForeground() const {
  if (!inputIsTerminal_ && !outputIsTerminal_) return true;
  const pid_t group = tcgetpgrp(inputIsTerminal_ ? inFd_ : outFd_);
  // No group to ask (not the controlling terminal): no job control applies to it.
  return group < 0 || group == ownGroup_;
}

void Terminal::takeOver() {
  owner_ = Owner::kProgram;
  // Whoever had the terminal meanwhile left the cursor at a line's start: a shell, after
  // the command line that brought the program back.
  line_ = LinePosition();
  // Without the user's modes there is nothing to give back after a key wait.
  if (inputIsTerminal_ && !modes_.takeUsersModes()) {
    failWithErrno("cannot read the terminal's input mode");
  }
  // The key wait's mode first: a key pressed once the colours are back must find it.
  if (dialogueMode_ == InputMode::kKeyWait) setInputMode(InputMode::kKeyWait);
  if (colours_ == Colours::kWanted && outputTakesEscapes_) {
    colours_ = Colours::kShown;
    write(kProgramColours);
  }
  // The shell wrote its lines meanwhile: what the read answers shows again below them.
  const bool showAgain = stoppedSinceTaken_ && inputIsTerminal_ && outputIsTerminal_;
  stoppedSinceTaken_ = false;
  if (showAgain) write(shownBeforeRead_.bytes, shownBeforeRead_.innerEnds);
}

void Terminal::release() {
  if (owner_ == Owner::kUser) return;
  // The colours are reset even when the mode cannot be given back: output may still work.
  const bool usersMode = modes_.set(InputMode::kUser);
  const int modeError = errno;
  const std::string_view bytes = givingBack();
  coloursOffScreen();
  write(bytes);
  owner_ = Owner::kUser;
  if (!usersMode) {
    errno = modeError;
    failWithErrno("cannot set the terminal's input mode");
  }
}

// What to write as the terminal goes back: a line feed from the middle of a line, then the
// default colours where the program's are on the screen.
std::string_view Terminal::givingBack() const {
  const std::string_view fromHere =
      line_.atLineStart() ? kFreshLineInDefaultColours.substr(1) : kFreshLineInDefaultColours;
  return colours_ == Colours::kShown ? fromHere
                                     : fromHere.substr(0, fromHere.size() - kDefaultColours.size());
}

void Terminal::giveBack() {
  release();
}

// After a wake by a continue, or a stop let through: the terminal is taken over again
// when it is the program's, unless it was never given back (a stray continue, during the
// key wait too, leaves the user's modes as they were taken).
void Terminal::resume() {
  // One sent while the program was stopped (a shell's `kill %1` sends SIGTERM, then
  // SIGCONT; a hang-up, SIGHUP then SIGCONT) is noted as it continues, inside the stop: it
  // ends the program before the terminal, perhaps gone, is asked anything.
  endIfNoted({});
  continuesSeen_ = SignalHandlers::continuesNoted();
  foreground_ = askForeground();
  if (foreground_ && owner_ == Owner::kUser) {
    takeOver();
  } else if (!foreground_ && owner_ == Owner::kProgram) {
    // Taken away without a stop: from the background nothing can be put back.
    coloursOffScreen();
    owner_ = Owner::kUser;
  }
}

void Terminal::coloursOffScreen() {
  if (colours_ == Colours::kShown) colours_ = Colours::kWanted;
}

bool Terminal::startColours() {
  colours_ = ownsWindow() ? Colours::kShown : Colours::kWanted;
  return colours_ == Colours::kShown;
}

void Terminal::setInputMode(InputMode mode) {
  if (!modes_.set(mode)) failWithErrno("cannot set the terminal's input mode");
}

std::size_t Terminal::read(std::span<char> buffer, Texts shownBefore) {
  shownBeforeRead_ = shownBefore;
  const std::size_t got = readInput(buffer);
  shownBeforeRead_ = {};  // a read that fails ends the dialogue: nothing is shown after it
  return got;
}

std::size_t Terminal::readInput(std::span<char> buffer) {
  for (;;) {
    actOnSignals(Point::kBetweenTexts);
    // A background job's read on its terminal never waits: the kernel fails it at once
    // (SIGTTIN is held), the cue to stop as a background job does.
    const bool readDirectly = inputIsTerminal_ && !foreground_;
    ssize_t got;
    if (readDirectly) {
      const SignalHandlers::WaitMaskOn endingsLetIn(handlers_, handlers_.backgroundReadMask());
      got = ::read(inFd_, buffer.data(), buffer.size());
    } else {
      if (!waitUntilReady(inFd_, true, std::nullopt, Point::kBetweenTexts)) continue;
      got = ::read(inFd_, buffer.data(), buffer.size());
    }
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    if (errno == EIO && inputIsTerminal_ && stopOrResumeAfterRefusedRead(readDirectly)) continue;
    failWithErrno("cannot read input");
  }
}

// After an EIO from the terminal: when it came from being in the background, stops as a
// background job does, or takes the terminal over when it is the program's now; true
// then, and the read is to be made again.
bool Terminal::stopOrResumeAfterRefusedRead(bool readDirectly) {
  const int error = errno;
  if (!askForeground()) {
    if (stopAsBackgroundJob(SIGTTIN)) return true;
  } else if (readDirectly) {
    resume();
    return true;
  }
  errno = error;
  return false;
}

bool Terminal::waitForInput(std::chrono::milliseconds timeout) {
  return waitUntilReady(inFd_, true, std::chrono::steady_clock::now() + timeout,
                        Point::kBetweenTexts);
}

bool Terminal::inputQueued() {
  return waitUntilReady(inFd_, true, std::chrono::steady_clock::now(), Point::kBetweenTexts);
}

std::size_t Terminal::queuedBytes() const {
  int count = 0;
  if (ioctl(inFd_, FIONREAD, &count) != 0) failWithErrno("cannot read input");
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void Terminal::echo(std::string_view typed) {
  if (typed.empty() || echoFd_ < 0 || !modes_.usersModesEcho()) return;
  const std::string shown = echoedAs(typed, modes_.usersModesEchoControlsAsCarets());
  if (echoFd_ == outFd_) return write(shown);
  writeAll(echoFd_, shown, {});
}

bool Terminal::waitUntilReady(int fd, bool forReading, std::optional<Deadline> deadline,
                              Point point, std::string_view unfinished) {
  // A pending signal wakes the wait only where a stop may be taken.
  const int watchFd = point == Point::kBetweenTexts ? pendingSignals_.fd() : -1;
  for (;;) {
    actOnSignals(point, unfinished);
    // A background job's input from its terminal is not waited for: the read is made at
    // once, and stops the program (after `bg` too), as it does `cat &`.
    if (forReading && fd == inFd_ && inputIsTerminal_ && !foreground_) return false;
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(fd, forReading ? &readable : &writable);
    if (watchFd >= 0) FD_SET(watchFd, &readable);
    timespec limit{};
    if (deadline) limit = timeLeftUntil(*deadline);
    // Atomically lets the ending signals and SIGCONT in for the wait alone: one that comes
    // while the program sleeps here ends the wait. One that came while the program was busy
    // wakes it through the watch: with `fd` ready at once, none is delivered.
    const int ready = pselect(std::max(fd, watchFd) + 1, &readable, &writable, nullptr,
                              deadline ? &limit : nullptr, &handlers_.waitMask());
    if (ready > 0 && watchFd >= 0 && FD_ISSET(watchFd, &readable)) {
      signalMayBePending_ = true;  // taken first; the descriptor is asked again after
      continue;
    }
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) failWithErrno(forReading ? "cannot read input" : "cannot write output");
  }
}

// Where the program learns that a signal waits: noted by its handler, or pending still. A
// system without a watch is asked at every wait, for the endings alone (its stops are the
// kernel's).
void Terminal::actOnSignals(Point point, std::string_view unfinished) {
  endIfNoted(unfinished);
  if (point == Point::kInsideText) return;
  if (signalMayBePending_ || pendingSignals_.fd() < 0) {
    signalMayBePending_ = false;
    const PendingSignalWatch::Pending pending = pendingSignals_.pending();
    if (pending.ending != 0) endBy(pending.ending, unfinished);
    if (pending.stop) stopNow();
  }
  if (continuesSeen_ != SignalHandlers::continuesNoted()) resume();
  // One let in meanwhile, by the writes that gave the terminal back or took it over.
  endIfNoted(unfinished);
}

void Terminal::endIfNoted(std::string_view unfinished) {
  if (const int signal = SignalHandlers::notedEnding()) endBy(signal, unfinished);
}

// A stop someone sent (Ctrl+Z, or SIGTTIN or SIGTTOU by hand): it is let through once the
// terminal is in order, unless a continue has discarded it since.
void Terminal::stopNow() {
  release();
  stoppedSinceTaken_ = handlers_.letStopsThrough().stopped || stoppedSinceTaken_;
  resume();
}

// The stop the kernel would send a background job that reads its terminal or writes to it
// under `stty tostop`, were the stops not held. It is made pending, so that a continue from
// then on discards it, and let through only while the program is still in the background.
// True when a continue came (or the terminal turned out to be the program's); false when
// no stop is possible here (an orphaned process group, the stop ignored).
bool Terminal::stopAsBackgroundJob(int signal) {
  if (!handlers_.handlesStop(signal)) return false;
  release();
  kill(0, signal);
  if (askForeground()) {
    discardPending(signal);
    resume();
    return true;
  }
  const SignalHandlers::StopsLetThrough let = handlers_.letStopsThrough();
  stoppedSinceTaken_ = let.stopped || stoppedSinceTaken_;
  resume();
  return let.continued;
}

void Terminal::write(std::string_view bytes, std::span<const std::uint32_t> textEnds) {
  if (bytes.empty()) return;
  // The stops are held, so the kernel lets a background write through even under
  // `stty tostop`; the program stops on its own there, before its first byte.
  while (!foreground_ && outputIsTerminal_ && backgroundWritesStop()) {
    stopBeforeWriting();
    actOnSignals(Point::kInsideText);  // an ending sent while stopped ends it here
  }
  writeAll(outFd_, bytes, textEnds);
}

// Whether a background job's write to the terminal stops it: under `stty tostop`, with
// the stop not ignored.
bool Terminal::backgroundWritesStop() const {
  termios modes;
  return handlers_.handlesStop(SIGTTOU) && tcgetattr(outFd_, &modes) == 0 &&
         (modes.c_lflag & TOSTOP) != 0;
}

// Stops as the kernel would stop the write, until a continue; fails the write where no
// stop is possible.
void Terminal::stopBeforeWriting() {
  if (stopAsBackgroundJob(SIGTTOU)) return;
  errno = EIO;  // what the kernel answers a write that cannot stop the program
  failWithErrno("cannot write output");
}

// The one loop through which the dialogue's bytes leave, with its one error policy: an
// interrupted or refused write (EINTR, EAGAIN) is made again once the signals are acted
// on or the output has room; a write that takes nothing or fails otherwise ends the
// dialogue. Only the output's texts are finished when an ending signal cuts them: an echo
// on the input's terminal is left as it is cut.
void Terminal::writeAll(int fd, std::string_view bytes, std::span<const std::uint32_t> textEnds) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = writeSome(fd, bytes.substr(done));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written == 0) {
      failWithoutReason("cannot write output: the output takes no more bytes");
    } else if (errno == EINTR) {
      actOnSignals(Point::kInsideText, fd == outFd_ ? unfinishedText(bytes, textEnds, done) : "");
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitUntilReady(fd, false, std::nullopt, Point::kInsideText,
                     fd == outFd_ ? unfinishedText(bytes, textEnds, done) : "");
    } else {
      failWithErrno("cannot write output");
    }
  }
}

// write(2) with the ending signals let in, so that a write blocked by flow control (Ctrl+S)
// or a full pipe is interrupted by them; EINTR then, or a short write.
ssize_t Terminal::writeSome(int fd, std::string_view bytes) {
  ssize_t written = -1;
  {
    const SignalHandlers::WaitMaskOn endingsLetIn(handlers_);
    errno = EINTR;
    // One that was waiting is delivered as the mask opens; then the write is not begun.
    if (!SignalHandlers::notedEnding()) written = ::write(fd, bytes.data(), bytes.size());
  }
  if (written > 0 && outputIsTerminal_ && fd == outFd_) {
    line_.follow(bytes.substr(0, static_cast<std::size_t>(written)));
  }
  return written;
}

// Finishes the text a write cut, within a short wait, so that the terminal is left with
// whole characters and sequences; gives the terminal back (the line feed and the colours
// only when the text was finished, or they would land inside it) and ends the process by
// `signal`.
void Terminal::endBy(int signal, std::string_view unfinished) {
  const Deadline deadline = std::chrono::steady_clock::now() + kFinishingTime;
  const bool whole = !outputIsTerminal_ || finishWithin(unfinished, deadline);
  giveBackWithin(deadline, whole);
  SignalHandlers::endBy(signal);
}

void Terminal::giveBackAtOnce() noexcept {
  giveBackWithin(std::chrono::steady_clock::now() + kFinishingTime, true);
}

void Terminal::giveBackWithin(Deadline deadline, bool afterWholeText) noexcept {
  if (owner_ == Owner::kUser) return;
  modes_.set(InputMode::kUser);  // TCSANOW never waits for the output
  const std::string_view bytes = givingBack();
  if (!bytes.empty() && afterWholeText && writableWithin(deadline)) {
    [[maybe_unused]] const ssize_t written = ::write(outFd_, bytes.data(), bytes.size());
  }
}

// One byte a write, each once the terminal has room: no write can block.
bool Terminal::finishWithin(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    if (!writableWithin(deadline)) return false;
    const ssize_t written = ::write(outFd_, bytes.data(), 1);
    if (written > 0) {
      line_.follow(bytes.substr(0, 1));
      bytes.remove_prefix(1);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return false;
    }
  }
  return true;
}

bool Terminal::writableWithin(Deadline deadline) noexcept {
  for (;;) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(outFd_, &writable);
    const timespec limit = timeLeftUntil(deadline);
    const int ready = pselect(outFd_ + 1, nullptr, &writable, nullptr, &limit, nullptr);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

Terminal::KeyWait::KeyWait(Terminal& terminal) : terminal_(terminal) {
  terminal_.dialogueMode_ = InputMode::kKeyWait;
  if (terminal_.owner_ == Owner::kUser) return;
  if (!terminal_.modes_.set(InputMode::kKeyWait)) {
    terminal_.dialogueMode_ = InputMode::kUser;
    failWithErrno("cannot set the terminal's input mode");
  }
}

void Terminal::KeyWait::finish() {
  terminal_.dialogueMode_ = InputMode::kUser;
  if (terminal_.owner_ == Owner::kProgram) terminal_.setInputMode(InputMode::kUser);
}

Terminal::KeyWait::~KeyWait() {
  if (terminal_.dialogueMode_ == InputMode::kUser) return;
  terminal_.dialogueMode_ = InputMode::kUser;
  if (terminal_.owner_ == Owner::kProgram) terminal_.modes_.set(InputMode::kUser);
}

}  // namespace starsign

// The one owner of the user's terminal: whether the program is in the foreground, which
// input modes are the user's, and how bytes reach the terminal.
//
// The program changes two things in the terminal: the colours (escape sequences on standard
// output) and, during the key wait, the input mode. It changes them only while the terminal
// is its own: its process group is the terminal's foreground group, or the terminal is not
// its controlling terminal at all (a new session, a terminal opened by path), where no job
// control applies. That is asked at start and after each wake by a continue, not before
// every read or write. The user's modes are taken each time the program takes the terminal
// over: at start in the foreground, and when a continue finds it in the foreground after
// it gave the terminal back, never in the background and never during the key wait.
//
// Signals are acted on here, in the main line, at two kinds of points. Between whole texts
// (the waits for input) stops and continues are taken: a stop gives the terminal back, then
// is let through while still pending, so that a continue sent meanwhile discards it. Inside
// a write only an ending signal is acted on: the text the write cut is finished within a
// short wait, the terminal is given back and the process ends by that signal. Whether a
// signal waits is asked of its handler's note and, in the waits, of the pending signals'
// watch, whatever the input: a wait that finds its input ready lets no signal in.
//
// The terminal goes back on a fresh line: with the cursor in the middle of one (after an
// answer), a line feed comes first, before the colour reset that then clears the new line.
// After a stop that really happened, the program back in the foreground in the middle of a
// read of the terminal shows again what that read answers (the title and the prompt), as a
// line editor shows its prompt again. In the background it never waits for the terminal's
// input: it reads at once, and stops as any job that reads its terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/posix/input_mode.h"
#include "console/posix/line_position.h"
#include "console/posix/out_of_memory_hook.h"
#include "console/posix/pending_signal.h"
#include "console/posix/signal_handlers.h"
#include "console/posix/write_loop.h"

namespace starsign {

// Red text (31) on light aqua (106); erasing below the cursor gives the empty part of the
// window that background too.
inline constexpr std::string_view kProgramColours = "\x1b[31;106m\x1b[J";

class Terminal final : private GivesTerminalBack {
 public:
  // `outputTakesEscapes`: standard output is a terminal that takes escape sequences.
  Terminal(int inFd, int outFd, bool outputTakesEscapes);
  // Gives the terminal back as far as it can, reporting nothing: the way out of an error.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool inputIsTerminal() const { return inputIsTerminal_; }
  // Only a terminal gets the rest of a text cut by an ending signal: a pipe or file is left
  // as the signal finds it.
  bool finishesCutTexts() const { return outputIsTerminal_; }
  // Whether the window is the program's to clear and paint now.
  bool ownsWindow() const { return outputTakesEscapes_ && owner_ == Owner::kProgram; }
  // From now on the program's colours belong on the screen and come back after every
  // stop. True when the caller is to write kProgramColours now; otherwise they wait until
  // the terminal is the program's.
  bool startColours();

  // Up to buffer.size() bytes of input, waiting as long as it takes; 0 at the end.
  // `shownBefore`: what the program showed for this read to answer, shown again after a
  // stop.
  std::size_t read(std::span<char> buffer, Texts shownBefore = {});
  // Waits at most `timeout` for input; true when some came. In the background the
  // terminal's input is not waited for: false at once.
  bool waitForInput(std::chrono::milliseconds timeout);
  // Whether input is waiting already: with line input on, a whole line or an end of input.
  // False in the background, as above.
  bool inputQueued();
  // How many bytes the terminal holds for the program to read now: in the key wait, every
  // byte typed; with line input on, those of whole lines.
  std::size_t queuedBytes() const;
  // Shows text typed while the key wait had echo off, as the kernel echoes typed text when
  // the user's modes echo: on the terminal the input comes from, never on an output that is
  // another terminal, a file or a pipe.
  void echo(std::string_view typed);
  // Writes all of `bytes` to standard output. `textEnds` are the offsets in `bytes`, in
  // order, where whole texts end (the end of `bytes` is one in any case): a write an ending
  // signal cuts is finished up to the end of the text it cut.
  void write(std::string_view bytes, std::span<const std::uint32_t> textEnds = {});

  // The dialogue is over: the input mode and the colours as found, the cursor on a fresh
  // line. A failure is reported, once the rest is done.
  void giveBack();

  // For as long as it lives, typed bytes reach the program at once and are not echoed;
  // Ctrl+C and Ctrl+Z still send their signals.
  class KeyWait {
   public:
    explicit KeyWait(Terminal& terminal);
    // Gives line input back, and reports a failure to.
    void finish();
    ~KeyWait();
    KeyWait(const KeyWait&) = delete;
    KeyWait& operator=(const KeyWait&) = delete;

   private:
    Terminal& terminal_;
  };

 private:
  enum class Point { kBetweenTexts, kInsideText };
  // Whose the terminal is: the program's from when it is taken over from the user until it
  // is given back or taken away.
  enum class Owner { kUser, kProgram };
  // The program's colours: on the screen (to be reset) only while the terminal is the
  // program's; wanted, they come back each time it is taken over.
  enum class Colours { kNotWanted, kWanted, kShown };
  using Deadline = std::chrono::steady_clock::time_point;

  void writeAll(int fd, std::string_view bytes, std::span<const std::uint32_t> textEnds);
  ssize_t writeSome(int fd, std::string_view bytes);
  // When memory runs out: as the way out of any other failure gives it back, but at once.
  void giveBackAtOnce() noexcept override;

  std::size_t readInput(std::span<char> buffer);
  bool askForeground() const;
  void takeOver();
  void release();
  void resume();
  // The colours are no longer on the screen, as the terminal leaves the program.
  void coloursOffScreen();
  void actOnSignals(Point point, std::string_view unfinished = {});
  void endIfNoted(std::string_view unfinished);
  void stopNow();
  bool stopAsBackgroundJob(int signal);
  bool stopOrResumeAfterRefusedRead(bool readDirectly);
  bool backgroundWritesStop() const;
  void stopBeforeWriting();
  bool waitUntilReady(int fd, bool forReading, std::optional<Deadline> deadline, Point point,
                      std::string_view unfinished = {});
  void setInputMode(InputMode mode);
  std::string_view givingBack() const;
  [[noreturn]] void endBy(int signal, std::string_view unfinished);
  // On the way out at once: the user's input mode and, when `afterWholeText` and the
  // terminal takes them by `deadline`, the line feed and the default colours.
  void giveBackWithin(Deadline deadline, bool afterWholeText) noexcept;
  bool finishWithin(std::string_view bytes, Deadline deadline);
  bool writableWithin(Deadline deadline) noexcept;

  SignalHandlers handlers_;
  PendingSignalWatch pendingSignals_;
  const int inFd_;
  const int outFd_;
  const bool inputIsTerminal_;
  const bool outputIsTerminal_;
  const bool outputTakesEscapes_;
  // Where the echo goes: standard output when it is the input's terminal, else the input
  // itself where it is open for writing; -1 where neither is.
  const int echoFd_;
  const pid_t ownGroup_;
  TerminalModes modes_;
  LinePosition line_;      // followed only on a terminal: a pipe gets no line of its own
  Texts shownBeforeRead_;  // for as long as a read() lasts

  bool foreground_ = false;  // the last answer to askForeground()
  Owner owner_ = Owner::kUser;
  Colours colours_ = Colours::kNotWanted;
  InputMode dialogueMode_ = InputMode::kUser;  // the key wait's while it lasts
  bool stoppedSinceTaken_ = false;   // really stopped since the terminal was last taken over
  bool signalMayBePending_ = false;  // the watch woke a wait; pending() is to tell
  unsigned long continuesSeen_ = 0;
  OutOfMemoryHook outOfMemory_{*this};  // last: set once all it reaches is there
};

}  // namespace starsign

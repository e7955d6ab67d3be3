// The fixed texts on their way to the output, held back while they follow one another and
// put out together in one write. Between two reads the dialogue prints the same few runs again and
// again (the title and the prompt; an answer, then the title and the prompt): each run is
// joined in the terminal's charset the first time it is printed, and copied out whole from
// then on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include "console/console.h"
#include "console/posix/terminal_io.h"
#include "console/posix/write_loop.h"

namespace starsign {

class TerminalCharset;

class FixedTextRuns {
 public:
  FixedTextRuns(const TerminalCharset& charset, TerminalOutput& output)
      : charset_(charset), output_(output) {}

  void print(const FixedText& text) {
    Run* const longer = held_->longer[text.slot];
    held_ = longer != nullptr ? longer : lengthen(text);
  }

  // Appends the run held to the output. Called before anything else is written or waited
  // for, so that texts go out in the order they were printed.
  void putOut() {
    if (held_ == &none_) return;
    // Still as texts of their own, so that a write an ending signal cuts is finished up to
    // the end of the text it cut, not of the run.
    output_.write(held_->text, std::span(held_->ends).first(held_->texts - 1));
    putOutLast_ = held_;
    held_ = &none_;
  }

  // The run put out last, as it went out: before a read, what the read answers (the title
  // and the prompt), to be shown again when the read was left for a while.
  Texts lastPutOut() const {
    if (putOutLast_ == &none_) return {};
    return {putOutLast_->text, std::span(putOutLast_->ends).first(putOutLast_->texts - 1)};
  }

 private:
  // A run is put out once it holds this many texts, so that no run grows without end.
  static constexpr std::size_t kLongestRun = 4;

  // Texts printed one after another, and the runs one text longer printed so far.
  struct Run {
    std::string text;  // in the terminal's charset
    std::size_t texts = 0;
    std::array<std::uint32_t, kLongestRun> ends{};  // where in `text` each text ends
    std::array<Run*, kFixedTextSlots> longer{};
  };

  // The run held with `text` after it, joined the first time it is printed.
  Run* lengthen(const FixedText& text);

  const TerminalCharset& charset_;
  TerminalOutput& output_;
  Run none_;
  Run* held_ = &none_;
  const Run* putOutLast_ = &none_;
  std::deque<Run> runs_;  // every run joined so far; a deque keeps each in its place
};

}  // namespace starsign

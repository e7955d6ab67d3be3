// The fixed texts on their way to the output, held back while they follow one another and
// appended to it together, as one text. Between two reads the dialogue prints the same few
// runs again and again (the title and the prompt; an answer, then the title and the prompt):
// each run is joined in the terminal's charset the first time it is printed, and copied out
// whole from then on.
//
// A run is known by the run one text shorter and the text that lengthens it, and a text by
// where its bytes lie, as they stay in place for the whole run of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/posix/terminal_io.h"
#include "console/posix/write_loop.h"
#include "signs/fixed_text.h"

namespace starsign {

class TerminalCharset;

class FixedTextRuns {
 public:
  FixedTextRuns(const TerminalCharset& charset, TerminalOutput& output);

  void print(const FixedText& text) {
    // Tried first: the text that lengthened the run held the last time it was lengthened.
    const Step& last = held_->lastStep;
    held_ = last.text.isSameAs(text) ? last.to : lengthen(text);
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
  // Where the text of a step not taken yet lies: nothing printed lies there.
  static constexpr char kNoText = '\0';

  struct Run;

  struct Step {
    FixedText text{std::string_view(&kNoText, 0)};
    Run* to = nullptr;
  };

  // Texts printed one after another.
  struct Run {
    const Run* shorter = nullptr;  // the run this one lengthens,
    FixedText last;                // by this text
    std::string text;              // in the terminal's charset
    std::size_t texts = 0;
    std::array<std::uint32_t, kLongestRun> ends{};  // where in `text` each text ends
    Step lastStep;                                  // the last taken from this run
  };

  // The run held with `text` after it, found among those joined so far.
  Run* lengthen(const FixedText& text);
  // The same, joined the first time it is printed and put in `slot`.
  Run* join(const FixedText& text, Run*& slot);

  // The slot of the run that `text` makes of `shorter`, or the free one where it belongs.
  Run*& slotOf(const Run* shorter, const FixedText& text) {
    const auto key =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(shorter) ^
                                   reinterpret_cast<std::uintptr_t>(text.text().data()));
    const std::size_t mask = runsByStep_.size() - 1;
    for (auto slot = static_cast<std::size_t>(key * 0x9E3779B97F4A7C15u >> 32);; ++slot) {
      Run*& run = runsByStep_[slot & mask];
      if (run == nullptr || (run->shorter == shorter && run->last.isSameAs(text))) return run;
    }
  }

  const TerminalCharset& charset_;
  TerminalOutput& output_;
  Run none_;
  Run* held_ = &none_;
  const Run* putOutLast_ = &none_;
  std::deque<Run> runs_;  // every run joined so far; a deque keeps each in its place
  // The runs by open addressing, on the run each lengthens and the text it does so by; at
  // most a quarter of the slots are taken, so that a run is almost always in the first.
  std::vector<Run*> runsByStep_;
};

}  // namespace starsign

#include "console/posix/fixed_text_runs.h"

#include "console/posix/terminal_charset.h"

namespace starsign {
namespace {

// Room for a short dialogue's runs; a longer one grows them, so that tests grow them too.
constexpr std::size_t kFirstSlots = 16;

}  // namespace

FixedTextRuns::FixedTextRuns(const TerminalCharset& charset, TerminalOutput& output)
    : charset_(charset), output_(output), runsByStep_(kFirstSlots) {}

FixedTextRuns::Run* FixedTextRuns::lengthen(const FixedText& text) {
  Run*& slot = slotOf(held_, text);
  if (slot == nullptr) return join(text, slot);
  held_->lastStep = {text, slot};
  return slot;
}

FixedTextRuns::Run* FixedTextRuns::join(const FixedText& text, Run*& slot) {
  if (held_->texts == kLongestRun) {
    // No run is longer: this one goes out, and the text starts the next.
    putOut();
    print(text);
    return held_;
  }
  Run& run = runs_.emplace_back();
  run.shorter = held_;
  run.last = text;
  run.text = held_->text + charset_.encode(text.text());
  run.texts = held_->texts + 1;
  run.ends = held_->ends;
  run.ends[held_->texts] = static_cast<std::uint32_t>(run.text.size());
  held_->lastStep = {text, &run};
  slot = &run;
  if (4 * runs_.size() > runsByStep_.size()) {
    // Twice the slots, each run in them moved to its place among the new ones.
    std::vector<Run*> slots(2 * runsByStep_.size());
    runsByStep_.swap(slots);
    for (Run* const each : slots) {
      if (each != nullptr) slotOf(each->shorter, each->last) = each;
    }
  }
  return &run;
}

}  // namespace starsign

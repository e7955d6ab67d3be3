#include "console/posix/fixed_text_runs.h"

#include "console/posix/terminal_charset.h"

namespace starsign {

FixedTextRuns::Run* FixedTextRuns::lengthen(const FixedText& text) {
  if (held_->texts == kLongestRun) putOut();
  if (Run* const known = held_->longer[text.slot]) return known;
  Run& run = runs_.emplace_back();
  run.text = held_->text + charset_.encode(text.text);
  run.texts = held_->texts + 1;
  run.ends = held_->ends;
  run.ends[held_->texts] = static_cast<std::uint32_t>(run.text.size());
  held_->longer[text.slot] = &run;
  return &run;
}

}  // namespace starsign

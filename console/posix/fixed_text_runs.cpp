#include "console/posix/fixed_text_runs.h"

#include "console/posix/terminal_charset.h"

namespace starsign {

FixedTextRuns::Run* FixedTextRuns::lengthen(const FixedText& text) {
  if (held_->texts == kLongestRun) putOut();
  if (Run* const known = held_->longer[text.slot]) return known;
  Run& run = runs_.emplace_back(Run{held_->text + charset_.encode(text.text), held_->texts + 1});
  held_->longer[text.slot] = &run;
  return &run;
}

}  // namespace starsign

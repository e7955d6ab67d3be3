/*
 * Passes blocks of output to the Terminal together with the offsets where their texts end, and
 * flushes waiting output before input is read.
 */
#include "console/posix/terminal_io.h"

#include "console/posix/fixed_text_runs.h"
#include "console/posix/terminal.h"

namespace starsign {

TerminalOutput::TerminalOutput(Terminal& terminal)
    : terminal_(terminal),
      keepsInnerEnds_(terminal.finishesCutTexts()),
      block_(std::make_unique_for_overwrite<char[]>(kBlockSize)),
      textEnds_(std::make_unique_for_overwrite<std::uint32_t[]>(kMostTexts)) {}

void TerminalOutput::writeAfterFlush(std::string_view texts,
                                     std::span<const std::uint32_t> innerEnds) {
  flush();
  // Tested only after the flush, so that older output goes out ahead of a write too large for the
  // block.
  if (texts.size() >= kBlockSize || innerEnds.size() >= kMostTexts) {
    return terminal_.write(texts, innerEnds);
  }
  append(texts, innerEnds);
}

void TerminalOutput::appendInnerEnds(std::span<const std::uint32_t> innerEnds) {
  for (const std::uint32_t end : innerEnds) {
    // Offsets become relative to the block: with used_ at 100, an end at 7 is stored as 107.
    // append() must therefore call this before it advances used_.
    textEnds_[texts_++] = static_cast<std::uint32_t>(used_ + end);
  }
}

void TerminalOutput::flush() {
  const std::string_view held(block_.get(), used_);
  const std::span<const std::uint32_t> ends(textEnds_.get(), texts_);
  // Emptied before the write, so that if it throws, a later flush does not send the same bytes
  // again.
  used_ = 0;
  texts_ = 0;
  terminal_.write(held, ends);
}

std::size_t TerminalInput::read(std::span<char> buffer) {
  output_.flush();
  return terminal_.read(buffer, shown_.lastPutOut());
}

}  // namespace starsign

/*
 * Gathers texts in one block and passes it to the terminal with their end offsets.
 */
#include "console/posix/fd_io.h"

#include "console/posix/terminal.h"

namespace starsign {
FdOutput::FdOutput(Terminal& terminal)
    : terminal_(terminal),
      block_(std::make_unique_for_overwrite<char[]>(kBlockSize)),
      textEnds_(std::make_unique_for_overwrite<std::uint32_t[]>(kMostTexts)) {}

void FdOutput::writeAfterFlush(std::string_view text) {
  // Goes first, so a text too big for the block cannot overtake those held.
  flush();
  if (text.size() >= kBlockSize) return terminal_.write(text);
  append(text);
}

void FdOutput::flush() {
  const std::string_view held(block_.get(), used_);
  const std::span<const std::uint32_t> ends(textEnds_.get(), texts_);
  // Zeroed before the write, so the block counts as empty even if that throws.
  used_ = 0;
  texts_ = 0;
  terminal_.write(held, ends);
}

std::size_t FdInput::read(std::span<char> buffer) {
  output_.flush();
  return terminal_.read(buffer);
}

}  // namespace starsign

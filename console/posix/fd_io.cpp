#include "console/posix/fd_io.h"

namespace starsign {
FdOutput::FdOutput(Terminal& terminal)
    : terminal_(terminal), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {
  // Room for the ends of a block of short texts, so that printing allocates nothing.
  textEnds_.reserve(kBlockSize / 16);
}

void FdOutput::writeAfterFlush(std::string_view text) {
  flush();
  if (text.size() >= kBlockSize) return terminal_.write(text);
  append(text);
}

void FdOutput::flush() {
  const std::string_view held(block_.get(), used_);
  used_ = 0;
  terminal_.write(held, textEnds_);
  textEnds_.clear();
}

std::size_t FdInput::read(std::span<char> buffer) {
  output_.flush();
  return terminal_.read(buffer);
}

}  // namespace starsign

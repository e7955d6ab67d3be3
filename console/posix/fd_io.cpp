#include "console/posix/fd_io.h"

#include <cstring>

namespace starsign {
namespace {

// What cat and its kind read at a time: a reader of the pipe then takes a whole block a
// read, which halves its reads as well as the program's writes.
constexpr std::size_t kOutputBlock = 128 * 1024;
// Room for the ends of a block of short texts, so that printing allocates nothing.
constexpr std::size_t kTextEndsKept = kOutputBlock / 16;

}  // namespace

FdOutput::FdOutput(Terminal& terminal)
    : terminal_(terminal), block_(std::make_unique_for_overwrite<char[]>(kOutputBlock)) {
  textEnds_.reserve(kTextEndsKept);
}

void FdOutput::write(std::string_view text) {
  if (used_ + text.size() > kOutputBlock) flush();
  if (text.size() >= kOutputBlock) return terminal_.write(text);
  std::memcpy(block_.get() + used_, text.data(), text.size());
  used_ += text.size();
  textEnds_.push_back(static_cast<std::uint32_t>(used_));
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

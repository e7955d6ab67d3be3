#include "console/posix/fd_io.h"

#include <cstring>

namespace starsign {
namespace {

constexpr std::size_t kOutputBlock = 64 * 1024;
// Room for the ends of a block of short texts, so that printing allocates nothing.
constexpr std::size_t kTextEndsKept = kOutputBlock / 16;

}  // namespace

FdOutput::FdOutput(Terminal& terminal) : terminal_(terminal), block_(kOutputBlock) {
  textEnds_.reserve(kTextEndsKept);
}

void FdOutput::write(std::string_view text) {
  if (used_ + text.size() > block_.size()) flush();
  if (text.size() >= block_.size()) return terminal_.write(text);
  std::memcpy(block_.data() + used_, text.data(), text.size());
  used_ += text.size();
  textEnds_.push_back(static_cast<std::uint32_t>(used_));
}

void FdOutput::flush() {
  const std::string_view held(block_.data(), used_);
  used_ = 0;
  terminal_.write(held, textEnds_);
  textEnds_.clear();
}

std::size_t FdInput::read(std::span<char> buffer) {
  output_.flush();
  return terminal_.read(buffer);
}

}  // namespace starsign

#include "console/token_reader.h"

#include <algorithm>

namespace starsign {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

TokenReader::TokenReader(ByteSource& source, std::size_t longestKept)
    : source_(source), longestKept_(longestKept), buffer_(kBlockSize) {
  token_.reserve(longestKept);
}

bool TokenReader::fill() {
  if (begin_ < end_) return true;
  if (atEnd_) return false;
  begin_ = 0;
  end_ = source_.read(buffer_);
  atEnd_ = end_ == 0;
  return !atEnd_;
}

// The end of the run of bytes from `from` on that are all white space, or all not.
std::size_t TokenReader::endOfRun(std::size_t from, bool space) const {
  const char* const bytes = buffer_.data();
  while (from < end_ && isTokenSpace(bytes[from]) == space) ++from;
  return from;
}

std::optional<TokenBytes> TokenReader::next() {
  do {
    if (!fill()) return std::nullopt;
    begin_ = endOfRun(begin_, true);
  } while (begin_ == end_);

  token_.clear();
  bool whole = true;
  while (fill()) {
    const std::size_t stop = endOfRun(begin_, false);
    const std::size_t kept = std::min(stop - begin_, longestKept_ - token_.size());
    token_.append(&buffer_[begin_], kept);
    whole = whole && kept == stop - begin_;
    begin_ = stop;
    if (begin_ < end_) break;  // at the white space that ends the token
  }
  return TokenBytes{token_, whole};
}

}  // namespace starsign

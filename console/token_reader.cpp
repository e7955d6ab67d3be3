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

std::optional<TokenBytes> TokenReader::next() {
  do {
    if (!fill()) return std::nullopt;
    while (begin_ < end_ && isTokenSpace(buffer_[begin_])) ++begin_;
  } while (begin_ == end_);

  token_.clear();
  bool whole = true;
  while (fill()) {
    std::size_t stop = begin_;
    while (stop < end_ && !isTokenSpace(buffer_[stop])) ++stop;
    const std::size_t kept = std::min(stop - begin_, longestKept_ - token_.size());
    token_.append(&buffer_[begin_], kept);
    whole = whole && kept == stop - begin_;
    begin_ = stop;
    if (begin_ < end_) break;  // at the white space that ends the token
  }
  return TokenBytes{token_, whole};
}

}  // namespace starsign

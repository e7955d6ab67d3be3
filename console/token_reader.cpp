#include "console/token_reader.h"

#include <algorithm>
#include <cstring>

namespace starsign {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

TokenReader::TokenReader(ByteSource& source, std::size_t longestKept)
    : source_(source),
      longestKept_(longestKept),
      block_(std::make_unique_for_overwrite<char[]>(kBlockSize + 2 * kWordSize)) {
  token_.reserve(longestKept);
  endScans();
}

void TokenReader::endScans() {
  std::memset(&block_[end_], ' ', kWordSize);
  std::memset(&block_[end_ + kWordSize], 'x', kWordSize);
}

std::size_t TokenReader::readAhead(ByteSource& source) {
  if (atEnd_) return 0;
  // The unread bytes go to the front, so that all the rest of the block is room.
  std::memmove(block_.get(), &block_[begin_], end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  const std::size_t got = end_ < kBlockSize ? source.read({&block_[end_], kBlockSize - end_}) : 0;
  atEnd_ = end_ < kBlockSize && got == 0;
  end_ += got;
  endScans();
  return got;
}

void TokenReader::forgetLast(std::size_t count) {
  end_ -= std::min(count, end_ - begin_);
  endScans();
}

bool TokenReader::fill() {
  if (begin_ < end_) return true;
  if (atEnd_) return false;
  begin_ = 0;
  end_ = source_.read({block_.get(), kBlockSize});
  endScans();
  atEnd_ = end_ == 0;
  return !atEnd_;
}

std::optional<TokenBytes> TokenReader::nextReadingOn() {
  do {
    if (!fill()) return std::nullopt;
    begin_ = std::min(endOfSpace(begin_), end_);
  } while (begin_ == end_);

  const std::size_t start = begin_;
  begin_ = endOfToken(start);
  const std::string_view inBlock(&block_[start], begin_ - start);
  if (begin_ < end_) return kept(inBlock, false);  // at the white space that ends it

  // The token runs on into the next block, which overwrites this one: keep its start.
  token_.assign(kept(inBlock, false).kept);
  bool wentOn = inBlock.size() > longestKept_;
  while (fill()) {
    const std::size_t stop = endOfToken(begin_);
    const std::size_t more = std::min(stop - begin_, longestKept_ - token_.size());
    token_.append(&block_[begin_], more);
    wentOn = wentOn || more < stop - begin_;
    begin_ = stop;
    if (begin_ < end_) break;
  }
  return kept(token_, wentOn);
}

}  // namespace starsign

// Splits input into tokens: maximal runs of bytes that are not white space.
//
// Input is read in large blocks, and a token that lies within one is handed out where it
// lies. A token may be of any length, but only its first bytes are kept (copied out when it
// runs on past the end of a block), so a huge token costs no more memory than a short one.
// Between tokens, whoever reads ahead of them (the key wait) may look at the bytes not yet
// handed out, read more after them, and forget the last of them: the reader's block is the
// one buffer of input read and not yet used.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace starsign {

// White space is exactly space, \t, \n, \v, \f and \r (9 to 13); every byte from 128 up
// belongs to a token. A table, so that a byte is judged with one load.
inline constexpr std::array<bool, 256> kTokenSpace = [] {
  std::array<bool, 256> space{};
  for (const char byte : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    space[static_cast<unsigned char>(byte)] = true;
  }
  return space;
}();

constexpr bool isTokenSpace(char byte) {
  return kTokenSpace[static_cast<unsigned char>(byte)];
}

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to buffer.size() bytes into buffer and says how many; 0 means end of input.
  virtual std::size_t read(std::span<char> buffer) = 0;
};

struct TokenBytes {
  std::string_view kept;  // the token's first bytes; valid until the next token is asked for
  bool whole = true;      // false when the token went on past `kept`
};

class TokenReader {
 public:
  TokenReader(ByteSource& source, std::size_t longestKept);

  // The next token, or nothing at the end of the input. The white-space byte that ends a
  // token stays unread. Inlined into its caller whatever its size: it runs once a token.
  [[gnu::always_inline]] std::optional<TokenBytes> next() {
    // Most tokens lie in the block, white space before and after them: handed out at once.
    const std::size_t start = endOfSpace(begin_);
    if (start >= end_) return nextReadingOn();
    const std::size_t stop = endOfToken(start);
    if (stop == end_) return nextReadingOn();
    begin_ = stop;
    return kept({&block_[start], stop - start}, false);
  }

  // The bytes read and not yet handed out, in order; valid until the next call.
  std::string_view unread() const { return {&block_[begin_], end_ - begin_}; }
  // Reads once more, from `source` (the same input, read the way whoever reads ahead reads
  // it), and keeps what it gives after unread(), moving the unread bytes to the block's
  // start (the last token handed out is then no longer valid). The count; 0 at the end of
  // the input, which next() then meets, or when the block has no room left.
  std::size_t readAhead(ByteSource& source);
  // Forgets the last `count` bytes of unread(), such as a key press read ahead of its wait.
  void forgetLast(std::size_t count);
  // Whether the source has told the end of the input.
  bool endSeen() const { return atEnd_; }

 private:
  // The next token however the blocks fall: reads more where the block runs out, and
  // gathers a token that runs on into the next block.
  std::optional<TokenBytes> nextReadingOn();
  // Makes at least one unread byte available; false at the end of the input.
  bool fill();
  // Puts the two words that end the scans after the bytes read.
  void endScans();

  // Where the token that goes on at `from` stops: at white space or at the end of the
  // block, where the spaces after the bytes read stop the scan.
  std::size_t endOfToken(std::size_t from) const {
    const char* const bytes = block_.get();
    for (;;) {
      // Only a space or a control character can be white space: the first of them is
      // found eight bytes at a time, then the table says whether it is.
      const std::uint64_t candidates = bytesBelow<'!'>(nativeWordAt(bytes + from));
      if (candidates == 0) {
        from += kWordSize;
        continue;
      }
      from += firstMarkedByte(candidates);
      if (isTokenSpace(bytes[from])) return from;
      ++from;
    }
  }

  // Where the white space from `from` on stops (at `from` where there is none): at a token's
  // first byte, or past the end of the block, where the word after the spaces that stop
  // endOfToken stops it.
  std::size_t endOfSpace(std::size_t from) const {
    const char* const bytes = block_.get();
    for (;;) {
      // Found eight bytes at a time, exactly, with no table to ask.
      const std::uint64_t others = bytesNotSpace(nativeWordAt(bytes + from));
      if (others != 0) return from + firstMarkedByte(others);
      from += kWordSize;
    }
  }

  static constexpr std::size_t kWordSize = sizeof(std::uint64_t);
  static constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
  static constexpr std::uint64_t kTopBits = kEveryByte * 0x80;

  // Eight bytes as one number in the machine's own byte order.
  static std::uint64_t nativeWordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, kWordSize);
    return word;
  }

  // The top bit of every byte of `word` that is below `limit`, and no other bit. Each byte
  // is judged on its own: no sum carries into the next byte.
  template <unsigned char limit>
  static constexpr std::uint64_t bytesBelow(std::uint64_t word) {
    static_assert(limit >= 1 && limit <= 128);
    const std::uint64_t atLeast = ((word & ~kTopBits) + kEveryByte * (0x80u - limit)) | word;
    return ~atLeast & kTopBits;
  }

  // The top bit of every byte of `word` that is not white space, and no other bit: exactly,
  // so that no table need say. Each byte is judged on its own, as in bytesBelow.
  static constexpr std::uint64_t bytesNotSpace(std::uint64_t word) {
    const std::uint64_t low = word & ~kTopBits;
    const std::uint64_t fromTab = low + kEveryByte * (0x80u - '\t');
    const std::uint64_t pastReturn = low + kEveryByte * (0x80u - '\r' - 1);
    const std::uint64_t notSpace = (low ^ (kEveryByte * ' ')) + kEveryByte * 0x7Fu;
    // Below \t or past \r, and not a space; or from 128 up.
    return (((~fromTab | pastReturn) & notSpace) | word) & kTopBits;
  }

  // How far into the word the first byte marked in `marks` lies, in memory order.
  static constexpr std::size_t firstMarkedByte(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    } else {
      return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
    }
  }

  TokenBytes kept(std::string_view token, bool wentOn) const {
    return {token.substr(0, longestKept_), !wentOn && token.size() <= longestKept_};
  }

  ByteSource& source_;
  std::size_t longestKept_;
  // The bytes read, then a word of spaces that ends the scan for a token's end and a word
  // of letters that ends the scan for white space. Not cleared: only bytes read into it and
  // those two words are looked at.
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;  // unread bytes are block_[begin_, end_)
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::string token_;  // the first bytes of a token that runs on past the end of a block
};

}  // namespace starsign

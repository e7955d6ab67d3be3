// Splits input into tokens: maximal runs of bytes that are not white space.
//
// Input is read in large blocks. A token may be of any length, but only its first bytes are
// kept, so a huge token costs no more memory than a short one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace starsign {

// White space is exactly space, \t, \n, \v, \f and \r (9 to 13); every byte from 128 up
// belongs to a token.
constexpr bool isTokenSpace(char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to buffer.size() bytes into buffer and says how many; 0 means end of input.
  virtual std::size_t read(std::span<char> buffer) = 0;
};

struct TokenBytes {
  std::string_view kept;  // the token's first bytes; valid until the next read
  bool whole = true;      // false when the token went on past `kept`
};

class TokenReader {
 public:
  TokenReader(ByteSource& source, std::size_t longestKept);

  // The next token, or nothing at the end of the input. The white-space byte that ends a
  // token stays unread.
  std::optional<TokenBytes> next();

 private:
  // Makes at least one unread byte available; false at the end of the input.
  bool fill();
  std::size_t endOfRun(std::size_t from, bool space) const;

  ByteSource& source_;
  std::size_t longestKept_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::string token_;
};

}  // namespace starsign

// The standard streams in large blocks, through the terminal's owner.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "console/posix/terminal.h"
#include "console/token_reader.h"

namespace starsign {

// Output held in a large block until it is full or flush() is called. Each block starts
// and ends between whole texts, and records where each text in it ends, so that a write
// cut short by an ending signal can be finished up to a whole text.
class FdOutput {
 public:
  explicit FdOutput(Terminal& terminal);
  // `text` is one whole text: a character string or an escape sequence.
  void write(std::string_view text);
  void flush();

 private:
  Terminal& terminal_;
  // Not cleared: only bytes written into it are sent.
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;                 // bytes waiting in block_
  std::vector<std::uint32_t> textEnds_;  // where each text in block_ ends
};

// Input that writes out all output before every read, so that the user sees it before the
// program waits, and none is lost when the read fails.
class FdInput final : public ByteSource {
 public:
  FdInput(Terminal& terminal, FdOutput& output) : terminal_(terminal), output_(output) {}
  std::size_t read(std::span<char> buffer) override;

 private:
  Terminal& terminal_;
  FdOutput& output_;
};

}  // namespace starsign

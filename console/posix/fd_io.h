// Reading and writing the standard streams in large blocks, with errors that end the dialogue.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/token_reader.h"

namespace starsign {

// True when a read on `fd` would not block, waiting at most `timeout` (forever when none).
bool waitUntilReadable(int fd, std::optional<std::chrono::milliseconds> timeout);

// One byte, waiting as long as it takes; nothing at the end of the input.
std::optional<char> readByte(int fd);

// Input that calls `beforeWaiting` when a read would block, so that output can be flushed
// exactly then and not before.
class FdInput final : public ByteSource {
 public:
  FdInput(int fd, std::function<void()> beforeWaiting);
  std::size_t read(std::span<char> buffer) override;

 private:
  int fd_;
  std::function<void()> beforeWaiting_;
};

// Output held in a large block until it is full or flush() is called.
class FdOutput {
 public:
  explicit FdOutput(int fd);
  void write(std::string_view bytes);
  void flush();

 private:
  void writeAll(std::string_view bytes);

  int fd_;
  std::vector<char> block_;
  std::size_t held_ = 0;  // bytes waiting in block_
};

}  // namespace starsign

// Reading and writing the standard streams in large blocks, with errors that end the dialogue.
// Every wait goes through Signals, so that signals are acted on while the program waits.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/posix/signals.h"
#include "console/token_reader.h"

namespace starsign {

// One byte, waiting as long as it takes; nothing at the end of the input.
std::optional<char> readByte(int fd, Signals& signals);

// Input that calls `beforeReading` before every read, so that the user sees all output
// before the program waits, and none is lost when the read fails.
class FdInput final : public ByteSource {
 public:
  FdInput(int fd, Signals& signals, std::function<void()> beforeReading);
  std::size_t read(std::span<char> buffer) override;

 private:
  int fd_;
  Signals& signals_;
  std::function<void()> beforeReading_;
};

// Output held in a large block until it is full or flush() is called. Each block starts
// and ends between whole texts.
class FdOutput {
 public:
  FdOutput(int fd, Signals& signals);
  void write(std::string_view bytes);
  void flush();

 private:
  void writeAll(std::string_view bytes);

  int fd_;
  Signals& signals_;
  std::vector<char> block_;
  std::size_t held_ = 0;  // bytes waiting in block_
};

}  // namespace starsign

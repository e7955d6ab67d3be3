#include "console/posix/fd_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/posix/terminal_state.h"

namespace starsign {
namespace {

constexpr std::size_t kOutputBlock = 64 * 1024;

// A background job's read on its terminal never waits: the kernel stops the job with
// SIGTTIN (or fails the read), as a shell's user expects the moment the job wants input.
bool readFromBackground(int fd) {
  return isatty(fd) == 1 && !inForeground(fd);
}

// A read that waits as long as it takes, even on a non-blocking descriptor; 0 at the end.
std::size_t readWaiting(int fd, std::span<char> buffer, Signals& signals) {
  for (;;) {
    if (!readFromBackground(fd)) signals.waitUntilReady(fd, Readiness::kReadable, std::nullopt);
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    // A background job's read raised SIGTTIN, or a continue came.
    if (errno == EINTR) {
      signals.actOnNoted();
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      failWithErrno("cannot read input");
    }
  }
}

}  // namespace

std::optional<char> readByte(int fd, Signals& signals) {
  char byte = 0;
  if (readWaiting(fd, {&byte, 1}, signals) == 0) return std::nullopt;
  return byte;
}

FdInput::FdInput(int fd, Signals& signals, std::function<void()> beforeReading)
    : fd_(fd), signals_(signals), beforeReading_(std::move(beforeReading)) {}

std::size_t FdInput::read(std::span<char> buffer) {
  beforeReading_();
  return readWaiting(fd_, buffer, signals_);
}

FdOutput::FdOutput(int fd, Signals& signals) : fd_(fd), signals_(signals), block_(kOutputBlock) {}

void FdOutput::write(std::string_view bytes) {
  if (held_ + bytes.size() > block_.size()) flush();
  if (bytes.size() >= block_.size()) return writeAll(bytes);
  std::memcpy(block_.data() + held_, bytes.data(), bytes.size());
  held_ += bytes.size();
}

void FdOutput::flush() {
  writeAll({block_.data(), held_});
  held_ = 0;
}

// Stops and continues wait for the next read: the block may be written only in part.
void FdOutput::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = signals_.interruptibleWrite(fd_, bytes);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      signals_.waitUntilReady(fd_, Readiness::kWritable, std::nullopt, false);
    } else if (written < 0 && errno == EINTR) {
      signals_.actOnNoted(false);
    } else {
      failWithErrno("cannot write output");
    }
  }
}

}  // namespace starsign

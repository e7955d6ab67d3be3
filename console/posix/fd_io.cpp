#include "console/posix/fd_io.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"

namespace starsign {
namespace {

constexpr std::size_t kOutputBlock = 64 * 1024;

// select() rather than poll(): poll does not work on terminals on every system (macOS).
bool waitFor(int fd, bool forWriting, std::optional<std::chrono::milliseconds> timeout) {
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(fd, &fds);
  timeval limit{};
  if (timeout) {
    limit.tv_sec = static_cast<time_t>(timeout->count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>(timeout->count() % 1000 * 1000);
  }
  const int ready = select(fd + 1, forWriting ? nullptr : &fds, forWriting ? &fds : nullptr,
                           nullptr, timeout ? &limit : nullptr);
  // An error here shows up again, with its reason, in the read or write that follows.
  return ready != 0;
}

}  // namespace

bool waitUntilReadable(int fd, std::optional<std::chrono::milliseconds> timeout) {
  return waitFor(fd, false, timeout);
}

namespace {

// A read that waits as long as it takes, even on a non-blocking descriptor; 0 at the end.
std::size_t readWaiting(int fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitUntilReadable(fd, std::nullopt);
    } else if (errno != EINTR) {
      failWithErrno("cannot read input");
    }
  }
}

}  // namespace

std::optional<char> readByte(int fd) {
  char byte = 0;
  if (readWaiting(fd, {&byte, 1}) == 0) return std::nullopt;
  return byte;
}

FdInput::FdInput(int fd, std::function<void()> beforeWaiting)
    : fd_(fd), beforeWaiting_(std::move(beforeWaiting)) {}

std::size_t FdInput::read(std::span<char> buffer) {
  if (!waitUntilReadable(fd_, std::chrono::milliseconds(0))) beforeWaiting_();
  return readWaiting(fd_, buffer);
}

FdOutput::FdOutput(int fd) : fd_(fd), block_(kOutputBlock) {}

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

void FdOutput::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitFor(fd_, true, std::nullopt);
    } else if (written == 0 || errno != EINTR) {
      failWithErrno("cannot write output");
    }
  }
}

}  // namespace starsign

#include "console/posix/write_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/console.h"

namespace starsign {
namespace {

// What is left of the whole text that the first `done` bytes end inside.
std::string_view unfinishedText(std::string_view bytes, std::span<const std::uint32_t> textEnds,
                                std::size_t done) {
  if (done == 0) return {};
  const auto end = std::lower_bound(textEnds.begin(), textEnds.end(), done);
  const std::size_t textEnd = end == textEnds.end() ? bytes.size() : *end;
  return bytes.substr(done, textEnd - done);
}

class PlainWaits final : public WriteWaits {
 public:
  ssize_t writeSome(int fd, std::string_view bytes) override {
    return ::write(fd, bytes.data(), bytes.size());
  }
  void interrupted(std::string_view) override {}
  void waitUntilWritable(int fd, std::string_view) override {
    pollfd writable{fd, POLLOUT, 0};
    poll(&writable, 1, -1);
  }
};

}  // namespace

void writeAll(int fd, std::string_view bytes, std::span<const std::uint32_t> textEnds,
              WriteWaits& waits) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = waits.writeSome(fd, bytes.substr(done));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written == 0) {
      failWithoutReason("cannot write output: the output takes no more bytes");
    } else if (errno == EINTR) {
      waits.interrupted(unfinishedText(bytes, textEnds, done));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waits.waitUntilWritable(fd, unfinishedText(bytes, textEnds, done));
    } else {
      failWithErrno("cannot write output");
    }
  }
}

void writePlainly(int fd, std::string_view bytes) {
  PlainWaits waits;
  writeAll(fd, bytes, {}, waits);
}

}  // namespace starsign

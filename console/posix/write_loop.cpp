/*
 * Pushes bytes out through a descriptor until none are left, whether it blocks or not.
 */
#include "console/posix/write_loop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"

namespace starsign {

void writePlainly(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      failWithoutReason("cannot write output: the output takes no more bytes");
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Waits with no time limit; poll's result goes unread because the next write tells anew
      // whether there is room.
      pollfd writable{fd, POLLOUT, 0};
      poll(&writable, 1, -1);
    } else if (errno != EINTR) {
      failWithErrno("cannot write output");
    }
  }
}

}  // namespace starsign

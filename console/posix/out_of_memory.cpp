// The end for want of memory on POSIX: a new-handler that gives the terminal back, writes
// the message and ends the program, all without allocating.

#include "console/out_of_memory.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>

#include "console/bounded_text.h"
#include "console/messages.h"
#include "console/posix/out_of_memory_hook.h"

namespace starsign {
namespace {

// What the new-handler must reach: the terminal's owner, while there is one.
GivesTerminalBack* terminalOwner = nullptr;
// Set once the end has begun, so that anything in it that still fails for want of memory
// ends the program there and then.
bool ending = false;

// Not through the write loop, whose failures are exceptions with the system's reason: an
// exception needs memory, and the C library's reason needs its own catalog looked up. A
// failure here is left unreported: standard error was the last place to report it.
void writeWholly(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

OutOfMemoryHook::OutOfMemoryHook(GivesTerminalBack& owner) noexcept {
  terminalOwner = &owner;
}

OutOfMemoryHook::~OutOfMemoryHook() {
  terminalOwner = nullptr;
}

void prepareForMemoryExhaustion() {
  // operator new calls it for as long as the memory is not there: it never returns.
  std::set_new_handler(endForWantOfMemory);
}

void endForWantOfMemory() {
  if (!ending) {
    ending = true;
    if (terminalOwner != nullptr) terminalOwner->giveBackAtOnce();
    const BoundedText<256> message({"starsign: ", translated("memory exhausted"), "\n"});
    writeWholly(STDERR_FILENO, message.view());
  }
  std::_Exit(EXIT_FAILURE);
}

}  // namespace starsign

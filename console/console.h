// What the dialogue needs of the console, whatever the platform: clearing the window, its
// colours, the silent key wait, reading a token and printing text.
//
// Texts cross this interface in CP1251; each implementation turns them into what its console
// shows and turns typed bytes back into CP1251. Opening the console switches it to CP1251
// where the platform has such a switch.
#pragma once

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace starsign {

// Input or output that failed for good: the dialogue cannot go on.
class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the dialogue with what failed and the reason errno gives, as in
// "cannot write output: No space left on device".
[[noreturn]] inline void failWithErrno(const char* what) {
  throw ConsoleError(std::string(what) + ": " + std::strerror(errno));
}

class Console {
 public:
  virtual ~Console() = default;

  virtual void clear() = 0;
  virtual void setColours() = 0;
  // `text` lives for the whole run, as every text the dialogue prints is a constant.
  virtual void print(std::string_view text) = 0;

  // The next token in CP1251, or nothing at the end of the input; valid until the next
  // read. A token that is no key may come back as any other text that is no key: one that
  // no key can equal (too long to be one, bytes invalid in the console's charset, a
  // character CP1251 lacks) comes back empty, so no conversion can turn it into a key.
  virtual std::optional<std::string_view> readToken() = 0;

  // Waits, showing nothing, until one key is pressed.
  virtual void waitForKey() = 0;

  // Writes out whatever output is still held; the dialogue is over.
  virtual void close() = 0;
};

std::unique_ptr<Console> openConsole();

// Writes `text` (CP1251) to standard output as the user's terminal or console shows it,
// without opening the console: nothing is cleared, coloured or switched.
void printWithoutConsole(std::string_view text);

}  // namespace starsign

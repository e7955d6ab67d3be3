// What the dialogue needs of the console, whatever the platform: its four chores (code page,
// clearing, colours, the silent key wait), reading a token and printing text.
//
// Texts cross this interface in CP1251; each implementation turns them into what its console
// shows and turns typed bytes back into CP1251.
#pragma once

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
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

// One token as typed. It can equal a key only when `exact`: a token whose bytes are invalid
// in the console's charset, that holds a character CP1251 lacks, or that is too long to be
// a key is kept as not exact, so no conversion can turn it into a key.
struct Token {
  std::string cp1251;
  bool exact = true;
};

class Console {
 public:
  virtual ~Console() = default;

  virtual void clear() = 0;
  virtual void setColours() = 0;
  virtual void print(std::string_view cp1251) = 0;

  // The next token, or nothing at the end of the input.
  virtual std::optional<Token> readToken() = 0;

  // Waits, showing nothing, until one key is pressed.
  virtual void waitForKey() = 0;

  // Writes out whatever output is still held; the dialogue is over.
  virtual void close() = 0;
};

// Switches the console to CP1251 texts. `fixedTexts` are every text the dialogue will
// print; they are made ready for the console once, here, rather than on every print.
std::unique_ptr<Console> openConsole(std::span<const std::string_view> fixedTexts);

}  // namespace starsign

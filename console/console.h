// What the dialogue needs of the console, whatever the platform: clearing the window, its
// colours, the silent key wait, reading a token and printing text. Each platform implements
// it once; console/platform_console.h names the implementation a build uses.
//
// Texts cross this interface in CP1251; each implementation turns them into what its console
// shows and turns typed bytes back into CP1251. Opening the console switches it to CP1251
// where the platform has such a switch.
#pragma once

#include <cerrno>
#include <concepts>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "console/out_of_memory.h"
#include "signs/fixed_text.h"
#include "signs/sign_table.h"

namespace starsign {

// Input or output that failed for good: the dialogue cannot go on.
class ConsoleError : public std::runtime_error {
 public:
  // `failed` is English, a literal that lives for the whole run, translated where the error
  // is reported; `reason` is the system's own, already in the user's language, or empty.
  ConsoleError(const char* failed, std::string reason)
      : std::runtime_error(reason.empty() ? std::string(failed)
                                          : std::string(failed) + ": " + reason),
        failed_(failed),
        reason_(std::move(reason)) {}

  const char* failed() const { return failed_; }
  const std::string& reason() const { return reason_; }

 private:
  const char* failed_;
  std::string reason_;
};

// Ends the dialogue with what failed and the reason errno gives, as in
// "cannot write output: No space left on device"; a call that failed for want of memory
// ends the program as a failed allocation does.
[[noreturn]] inline void failWithErrno(const char* what) {
  if (errno == ENOMEM) endForWantOfMemory();
  throw ConsoleError(what, std::strerror(errno));
}

// Ends the dialogue with what failed where the system gives no reason.
[[noreturn]] inline void failWithoutReason(const char* what) {
  throw ConsoleError(what, {});
}

// What the dialogue calls on its console. Each platform has one console type, chosen by
// console/platform_console.h, which checks it against this; the dialogue holds it by value.
template <typename C>
concept Console = requires(C& console, const FixedText& text) {
  console.clear();
  console.setColours();
  console.print(text);

  // The next token in CP1251, or nothing at the end of the input; valid until the next
  // read. A key may come back as the table's own view of it, which findAnswer answers at
  // once. A token that is no key may come back as any other text that is no key: one that
  // no key can equal (too long to be one, bytes invalid in the console's charset, a
  // character CP1251 lacks) comes back empty, so no conversion can turn it into a key.
  { console.readToken() } -> std::same_as<std::optional<KeyView>>;

  // Waits, showing nothing, until one key is pressed.
  console.waitForKey();

  // Writes out whatever output is still held; the dialogue is over.
  console.close();
};

// Writes `text`, a message as translated() gives it, to standard output as the user's
// terminal or console shows it, without opening the console: nothing is cleared, coloured or
// switched.
void printWithoutConsole(std::string_view text);

}  // namespace starsign

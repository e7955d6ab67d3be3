// The console on Windows. The console window itself shows CP1251 once its code pages are
// switched, so texts go out unchanged and typed bytes come in as CP1251. Clearing, colours
// and the silent key wait do through the console API what "cls", "color B4" and "pause>nul"
// do; no command interpreter runs. The code pages and colours the console had are given back
// when the program ends (ConsoleState).
//
// Clearing and colours act only where the output is the console, the key wait only where the
// input is: a pipe or file gets the dialogue's texts alone, and every byte of a piped input
// goes to the words.
#pragma once

#include <optional>

#include "console/console.h"
#include "console/token_reader.h"
#include "console/windows/console_state.h"
#include "console/windows/standard_streams.h"

namespace starsign {

class WindowsConsole {
 public:
  // Notes how the console is, to give it back, and switches it to CP1251.
  WindowsConsole();

  void clear();
  void setColours();
  void print(const FixedText& text);
  std::optional<KeyView> readToken();
  void waitForKey();
  void close();

 private:
  void flush();

  ConsoleState state_;  // first in, last out: switched before anything is shown
  const bool inputIsConsole_;
  const bool outputIsConsole_;
  StandardOutput output_;
  StandardInput input_;
  TokenReader tokens_;
};

}  // namespace starsign

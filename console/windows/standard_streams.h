// Standard output and input as the Windows console takes them: output in blocks through
// WriteFile, input through the C runtime.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/token_reader.h"

namespace starsign {

// Standard output in blocks, written with WriteFile so that a failure's reason is the one
// Windows gives. Line breaks go out as CR LF, as the console and Windows files have them.
class StandardOutput {
 public:
  StandardOutput();
  void write(std::string_view text);
  void flush();

 private:
  HANDLE handle_;
  std::string block_;
};

// Standard input as the C runtime gives it. On the console, in text mode: a read returns
// one typed line, and Ctrl+Z on its own line ends the input. A pipe or file is read in
// binary mode, where no byte is special: text mode would end the input at a 0x1A byte, and
// a carriage return is white space to the token reader anyway.
class StandardInput final : public ByteSource {
 public:
  StandardInput(bool isConsole, StandardOutput& output);
  // Writes out all output first: the user must see it before the program waits for input.
  std::size_t read(std::span<char> buffer) override;

 private:
  StandardOutput& output_;
};

}  // namespace starsign

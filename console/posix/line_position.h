// Whether the terminal's cursor stands at the start of a line, followed from the bytes the
// program writes to it, so that the terminal can be given back on a fresh line: what the
// shell writes then (its job lines, "Quit") would otherwise go on the program's last line.
//
// A line feed puts the cursor at a line's start, as does the clear's cursor home; every other
// character moves it on; the colour sequences leave it where it is. The kernel's echo of
// typed input is not seen here: in line input it ends with the line feed of Enter. The
// program's own echo of text the key wait took is, as the program writes it.
#pragma once

#include <string_view>

namespace starsign {

class LinePosition {
 public:
  // Takes in bytes the terminal was given, in order; a sequence may be cut between calls.
  void follow(std::string_view written);
  bool atLineStart() const { return atLineStart_; }

 private:
  enum class Sequence { kNone, kEscape, kControl };  // outside one, after ESC, after ESC [

  bool atLineStart_ = true;  // as the shell leaves it once the command line is entered
  Sequence sequence_ = Sequence::kNone;
};

}  // namespace starsign

#include "console/posix/line_position.h"

namespace starsign {

void LinePosition::follow(std::string_view written) {
  // None of the program's sequences holds a line feed: after the last one, the line starts.
  if (const std::size_t lineFeed = written.rfind('\n'); lineFeed != std::string_view::npos) {
    written.remove_prefix(lineFeed + 1);
    atLineStart_ = true;
    sequence_ = Sequence::kNone;
  }
  for (const char byte : written) {
    switch (sequence_) {
      case Sequence::kNone:
        if (byte == '\x1b') {
          sequence_ = Sequence::kEscape;
        } else {
          atLineStart_ = false;
        }
        break;
      case Sequence::kEscape:
        sequence_ = byte == '[' ? Sequence::kControl : Sequence::kNone;
        break;
      case Sequence::kControl:
        // Parameters up to the final byte, which names the sequence: 'H' homes the cursor.
        if (byte >= '@' && byte <= '~') {
          sequence_ = Sequence::kNone;
          if (byte == 'H') atLineStart_ = true;
        }
        break;
    }
  }
}

}  // namespace starsign

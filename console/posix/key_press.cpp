#include "console/posix/key_press.h"

namespace starsign {
namespace {

constexpr char kEscape = '\x1b';

// The bytes after "ESC [": parameters and intermediates up to one final byte.
bool isWholeControlSequence(std::string_view body) {
  if (body.empty()) return false;
  // The Linux console sends F1 to F5 as ESC [ [ and a letter.
  if (body.front() == '[') return body.size() >= 2;
  const auto last = static_cast<unsigned char>(body.back());
  const bool parameterOrIntermediate = last >= 0x20 && last <= 0x3F;
  return !parameterOrIntermediate;  // a final byte, or a byte that breaks the sequence off
}

}  // namespace

bool isWholeKeyPress(std::string_view bytes, TerminalCharset& charset) {
  if (bytes.size() >= kLongestKeyPress) return true;
  if (bytes.front() != kEscape) return !charset.endsInsideCharacter(bytes);
  const std::string_view rest = bytes.substr(1);
  if (rest.empty()) return false;
  if (rest.front() == '[') return isWholeControlSequence(rest.substr(1));
  if (rest.front() == 'O') return rest.size() >= 2;  // SS3: one more byte names the key
  return isWholeKeyPress(rest, charset);             // Alt: Escape, then the key's own bytes
}

HeldInput judgeHeldInput(std::string_view held, TerminalCharset& charset) {
  if (held.empty()) return HeldInput::kNothing;
  if (held.front() >= '0' && held.front() <= '9') return HeldInput::kText;
  for (std::size_t size = 1; size <= held.size(); ++size) {
    if (isWholeKeyPress(held.substr(0, size), charset)) {
      return size == held.size() ? HeldInput::kKeyPress : HeldInput::kText;
    }
  }
  return HeldInput::kPartOfKeyPress;
}

}  // namespace starsign

#include "console/windows/key_wait.h"

#include <vector>

#include "console/token_reader.h"

namespace starsign {
namespace {

bool isKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return false;
    default:
      return true;
  }
}

// True when the queue holds, before its first Enter, a character that is no white space to
// the token reader: a word, or the Ctrl+Z that ends the input. An Enter with only blanks
// before it is a key pressed ahead like any other.
bool lineTypedAhead(HANDLE consoleInput) {
  DWORD queued = 0;
  if (!GetNumberOfConsoleInputEvents(consoleInput, &queued) || queued == 0) return false;
  std::vector<INPUT_RECORD> records(queued);
  DWORD peeked = 0;
  if (!PeekConsoleInputW(consoleInput, records.data(), queued, &peeked)) return false;
  bool word = false;
  for (DWORD i = 0; i < peeked; ++i) {
    if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
    const wchar_t typed = records[i].Event.KeyEvent.uChar.UnicodeChar;
    if (typed == L'\r') return word;
    if (typed > 0x7F || (typed != 0 && !isTokenSpace(static_cast<char>(typed)))) word = true;
  }
  return false;
}

}  // namespace

bool waitForKeyPress(HANDLE consoleInput) {
  if (lineTypedAhead(consoleInput)) return true;
  // Records are read one at a time, so that nothing after the key press is taken. Line
  // input and echo act only on ReadConsole, not on these records, so the console's input
  // mode stays as it is: Ctrl+C, taken by the console before it reaches the queue, still
  // ends the program.
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(consoleInput, &record, 1, &read)) return false;
    if (read == 1 && isKeyPress(record)) return true;
  }
}

}  // namespace starsign

/*
 * Peeks at the console's input queue without taking anything, so what was typed stays for the next
 * read.
 */
#include "console/windows/typed_ahead.h"

#include <algorithm>
#include <vector>

namespace starsign {

bool keyTypedAhead(HANDLE consoleInput) {
  DWORD queued = 0;
  if (!GetNumberOfConsoleInputEvents(consoleInput, &queued) || queued == 0) return false;
  std::vector<INPUT_RECORD> records(queued);
  DWORD peeked = 0;
  if (!PeekConsoleInputW(consoleInput, records.data(), queued, &peeked)) return false;
  // The peek may return fewer records than were counted; the unfilled tail is dropped.
  records.resize(peeked);
  return std::ranges::any_of(records, [](const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.uChar.UnicodeChar != 0;
  });
}

}  // namespace starsign

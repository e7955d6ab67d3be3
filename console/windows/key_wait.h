// The key wait on the console: one key press, taken from the console's input queue and shown
// nowhere, as "pause>nul" takes one.
#pragma once

#include <windows.h>

namespace starsign {

// Waits for one key press and takes it. Keys pressed ahead, before the wait began, are
// waiting in the queue: the first of them ends this wait at once, so that each ends one wait.
// A whole line typed ahead (a word, then Enter: the next date, typed while the answer was
// still to come) is no key press: nobody answers with a key a text not yet shown, so the
// wait ends without taking anything and the line is left whole to the next read. Key
// releases and the keys that only change other keys (Shift, Ctrl, Alt, the lock keys) are
// passed over. False when the queue cannot be read; GetLastError() tells why.
bool waitForKeyPress(HANDLE consoleInput);

}  // namespace starsign

// Whether the user has typed on before the program asked for a key.
#pragma once

#include <windows.h>

namespace starsign {

// True when the console's input queue holds a key press that makes a character: a line (or
// the start of one) typed while the answer was still to come. Nobody presses a key in answer
// to text not yet shown, so such input is left whole to the next read instead of feeding the
// key wait. Key releases, such as that of the Enter that ended the line just read, and keys
// that make no character (Shift, arrows) do not count.
bool keyTypedAhead(HANDLE consoleInput);

}  // namespace starsign

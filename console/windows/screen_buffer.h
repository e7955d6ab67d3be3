// Clearing and painting the console window as the command interpreter's "cls" and "color" do,
// through the console API. Running cmd for them would also run whatever the user's ComSpec
// names and cmd's AutoRun (clink, conda's hook...), which may print into the dialogue; and
// it costs a process start each time.
#pragma once

#include <windows.h>

namespace starsign {

// Blanks the whole screen buffer, in the text attribute the console has, and puts the cursor
// at its top left corner, as "cls" does.
void clearScreenBuffer(HANDLE consoleOutput);

// Gives the whole screen buffer `attribute`, and all text written after it, as "color" does.
void paintScreenBuffer(HANDLE consoleOutput, WORD attribute);

}  // namespace starsign

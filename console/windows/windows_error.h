// Failures reported in Windows' own words.
#pragma once

#include <windows.h>

namespace starsign {

// Ends the dialogue with what failed and the reason Windows gives for `error`, in the user's
// language and in UTF-8, as the messages are: the C runtime's errno names the wrong reason
// for some (a full disk reads as "Permission denied"), and in English only.
[[noreturn]] void failWithLastError(const char* what, DWORD error = GetLastError());

}  // namespace starsign

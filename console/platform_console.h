// The console of the platform this build is for. A build has exactly one, so the dialogue
// holds it by its own type and its calls are direct. The POSIX console defines its small
// steps in its header, so that they are inlined into the cycle: a pipe then pays nothing
// for colours and key waits it does not have.
#pragma once

#include <memory>

#ifdef _WIN32
#include "console/windows/windows_console.h"
#else
#include "console/posix/posix_console.h"
#endif

namespace starsign {

#ifdef _WIN32
using PlatformConsole = WindowsConsole;
#else
using PlatformConsole = PosixConsole;
#endif

// Prepares the console, switching it to CP1251 where the platform has such a switch.
std::unique_ptr<PlatformConsole> openConsole();

}  // namespace starsign

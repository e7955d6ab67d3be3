// The console of the platform this build is for. A build has exactly one, so the dialogue
// holds it by its own type, by value, and its calls are direct. The POSIX console defines its
// small steps in its header, so that they are inlined into the cycle: a pipe then pays
// nothing for colours and key waits it does not have.
#pragma once

#include "console/console.h"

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

static_assert(Console<PlatformConsole>);

}  // namespace starsign

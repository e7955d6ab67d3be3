// What the program does when memory runs out, wherever it runs out.
//
// On POSIX the program ends at once, as GNU's xalloc_die ends a program: the terminal is
// given back through the hook its owner set (console/posix/out_of_memory_hook.h),
// "starsign: memory exhausted" goes to standard error without allocating, in the user's
// language once the catalog has been read, and the status is 1. Unwinding is no way out
// there: with memory gone the C++ runtime cannot allocate the exception itself and calls
// std::terminate. On Windows std::bad_alloc unwinds to main, and the console gives itself
// back on the way.
#pragma once

namespace starsign {

// The first thing main does.
void prepareForMemoryExhaustion();

// Ends the program as an allocation that finds no memory does: for a C function that
// failed for want of memory (ENOMEM).
[[noreturn]] void endForWantOfMemory();

}  // namespace starsign

// How the end for want of memory (console/out_of_memory.h) reaches the owner of the
// terminal, the one thing to put right before the program ends.
#pragma once

namespace starsign {

class GivesTerminalBack {
 public:
  // Puts the terminal as the user had it, at once: allocates nothing, throws nothing, and
  // waits no longer than a moment for the terminal to take a byte.
  virtual void giveBackAtOnce() noexcept = 0;

 protected:
  ~GivesTerminalBack() = default;
};

// Makes `owner` the one the end for want of memory calls, for as long as this lives. There
// is one terminal and one owner of it at a time.
class OutOfMemoryHook {
 public:
  explicit OutOfMemoryHook(GivesTerminalBack& owner) noexcept;
  ~OutOfMemoryHook();
  OutOfMemoryHook(const OutOfMemoryHook&) = delete;
  OutOfMemoryHook& operator=(const OutOfMemoryHook&) = delete;
};

}  // namespace starsign

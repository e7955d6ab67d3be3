// The Windows console's code pages and text attribute as the program found them, given back
// on every way out.
//
// The program switches the console to CP1251 and paints it red on light aqua; both stay with
// the console after the program, for every other program in the window. So they are given
// back when this object ends (the end of input, an error), and by a console control handler
// when Ctrl+C, Ctrl+Break, closing the window, logging off or shutting down ends the process,
// which would otherwise end without running any destructor. The attribute is given back for
// new output only: what is on the screen is not repainted.
#pragma once

#include <windows.h>

#include <optional>

namespace starsign {

class ConsoleState {
 public:
  // Notes the state, puts the control handler in place, then switches to CP1251.
  ConsoleState();
  ~ConsoleState();
  ConsoleState(const ConsoleState&) = delete;
  ConsoleState& operator=(const ConsoleState&) = delete;

  // Keeps the control handler from giving the console back while the program changes what
  // the console shows, so that nothing lands in the wrong code page or colours. Once the
  // handler has given the console back, a new hold waits until the process ends.
  class [[nodiscard]] Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };

  // Code pages and attribute as found; safe to call from the control handler's thread.
  void giveBack() const;

 private:
  UINT inputCodePage_;  // 0: no console to give back to
  UINT outputCodePage_;
  HANDLE output_;
  std::optional<WORD> attribute_;  // only when standard output is the console
};

}  // namespace starsign

#include "console/windows/console_state.h"

namespace starsign {
namespace {

constexpr UINT kCyrillicCodePage = 1251;

// What the control handler must reach: the state to give back, and the lock that keeps it
// from doing so while the main thread changes the console.
struct HandlerReach {
  SRWLOCK lock = SRWLOCK_INIT;
  const ConsoleState* toGiveBack = nullptr;
};
constinit HandlerReach reach;

std::optional<WORD> attributeOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return std::nullopt;
  return info.wAttributes;
}

// Runs on a thread of its own. Every event it is called for ends the process by default;
// the console is given back first, and the lock is kept so that the main thread changes
// nothing after it. FALSE passes the event on to the default handler, which ends the process
// with the status Windows gives it.
BOOL WINAPI giveBackBeforeTheEnd(DWORD) {
  AcquireSRWLockExclusive(&reach.lock);
  if (reach.toGiveBack != nullptr) reach.toGiveBack->giveBack();
  reach.toGiveBack = nullptr;
  return FALSE;
}

}  // namespace

ConsoleState::ConsoleState()
    : inputCodePage_(GetConsoleCP()),
      outputCodePage_(GetConsoleOutputCP()),
      output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      attribute_(attributeOf(output_)) {
  {
    const Hold hold;
    reach.toGiveBack = this;
  }
  SetConsoleCtrlHandler(giveBackBeforeTheEnd, TRUE);
  // Through the console API rather than by running "chcp 1251": cmd looks for chcp's
  // program in the current folder first, so any chcp.bat there would run instead, and on a
  // redirected output chcp writes its report into the dialogue. Without a console there is
  // nothing to switch, and these fail harmlessly.
  SetConsoleCP(kCyrillicCodePage);
  SetConsoleOutputCP(kCyrillicCodePage);
}

ConsoleState::~ConsoleState() {
  {
    const Hold hold;
    if (reach.toGiveBack == this) giveBack();
    reach.toGiveBack = nullptr;
  }
  SetConsoleCtrlHandler(giveBackBeforeTheEnd, FALSE);
}

void ConsoleState::giveBack() const {
  if (inputCodePage_ != 0) SetConsoleCP(inputCodePage_);
  if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
  if (attribute_) SetConsoleTextAttribute(output_, *attribute_);
}

ConsoleState::Hold::Hold() {
  AcquireSRWLockExclusive(&reach.lock);
}
ConsoleState::Hold::~Hold() {
  ReleaseSRWLockExclusive(&reach.lock);
}

}  // namespace starsign

#include "console/windows/screen_buffer.h"

namespace starsign {
namespace {

constexpr COORD kTopLeft{0, 0};

// The cells of the whole buffer, the lines scrolled out of the window too, as cmd counts them.
DWORD cellsOf(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
}

}  // namespace

// A console that refuses these calls still shows the dialogue's texts, so their results are
// of no interest, as cmd's were.
void clearScreenBuffer(HANDLE consoleOutput) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(consoleOutput, &info)) return;
  DWORD filled = 0;
  FillConsoleOutputCharacterW(consoleOutput, L' ', cellsOf(info), kTopLeft, &filled);
  FillConsoleOutputAttribute(consoleOutput, info.wAttributes, cellsOf(info), kTopLeft, &filled);
  SetConsoleCursorPosition(consoleOutput, kTopLeft);
}

void paintScreenBuffer(HANDLE consoleOutput, WORD attribute) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(consoleOutput, &info)) return;
  DWORD filled = 0;
  FillConsoleOutputAttribute(consoleOutput, attribute, cellsOf(info), kTopLeft, &filled);
  SetConsoleTextAttribute(consoleOutput, attribute);
}

}  // namespace starsign

#include "console/windows/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>  // _doserrno

#include "console/console.h"
#include "console/windows/console_state.h"
#include "console/windows/windows_error.h"

namespace starsign {
namespace {

constexpr std::size_t kOutputBufferSize = 64 * 1024;

}  // namespace

StandardOutput::StandardOutput() : handle_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  block_.reserve(kOutputBufferSize);
}

void StandardOutput::write(std::string_view text) {
  for (const char byte : text) {
    if (byte == '\n') block_ += '\r';
    block_ += byte;
  }
  if (block_.size() >= kOutputBufferSize) flush();
}

void StandardOutput::flush() {
  std::string_view left = block_;
  while (!left.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle_, left.data(), static_cast<DWORD>(left.size()), &written, nullptr)) {
      failWithLastError("cannot write output");
    }
    left.remove_prefix(written);
  }
  block_.clear();
}

StandardInput::StandardInput(bool isConsole, StandardOutput& output) : output_(output) {
  if (!isConsole) _setmode(_fileno(stdin), _O_BINARY);
}

std::size_t StandardInput::read(std::span<char> buffer) {
  {
    const ConsoleState::Hold hold;
    output_.flush();
  }
  // A failed read leaves the error Windows gave in _doserrno (Windows' last error may be
  // anyone's by then), or 0 there where the C runtime itself refused, with errno's reason.
  _doserrno = 0;
  const int count = _read(_fileno(stdin), buffer.data(), static_cast<unsigned>(buffer.size()));
  if (count < 0) {
    if (_doserrno != 0) failWithLastError("cannot read input", _doserrno);
    failWithErrno("cannot read input");
  }
  return static_cast<std::size_t>(count);
}

}  // namespace starsign

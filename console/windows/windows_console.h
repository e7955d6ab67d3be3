// The console on Windows: its window and standard streams stay behind the source file, with
// Windows' own types.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace starsign {

class WindowsConsole final : public Console {
 public:
  WindowsConsole();
  ~WindowsConsole() override;

  void clear() override;
  void setColours() override;
  void print(const FixedText& text) override;
  std::optional<std::string_view> readToken() override;
  void waitForKey() override;
  void close() override;

 private:
  class Window;
  std::unique_ptr<Window> window_;
};

}  // namespace starsign

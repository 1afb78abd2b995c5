// The console: standard output, and the screen when the display shows console text.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace wander::runtime {

// Something that draws console text on the screen, as a text console would in the mode the
// display is in.
class ScreenConsole {
 public:
  virtual ~ScreenConsole() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class Console {
 public:
  explicit Console(platform::Platform& platform) : platform_(platform) {}

  // Writes the bytes to standard output and, where the display shows the console, the screen.
  void Write(std::string_view bytes);
  // The screen console to draw on while the display is in graphics mode; nullptr for none.
  void AttachScreen(ScreenConsole* screen) { screen_ = screen; }

 private:
  platform::Platform& platform_;
  ScreenConsole* screen_ = nullptr;
};

}  // namespace wander::runtime

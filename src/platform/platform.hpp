// The one seam between the game and the machine it runs on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/drive_files.hpp"

namespace wander::platform {

// A keystroke as the PC keyboard services give it: character code and scan code.
struct Keystroke {
  std::uint8_t charCode = 0;
  std::uint8_t scanCode = 0;
};

// Local time of day.
struct TimeOfDay {
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int hundredths = 0;  // 0..99
};

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;

// The display memory of the 320 x 200, 256-colour mode: one attribute byte per pixel and the
// 256 colour registers, red, green and blue each, 6-bit values.
struct VideoMemory {
  std::array<std::uint8_t, ScreenWidth * ScreenHeight> frameBuffer{};
  std::array<std::uint8_t, 256 * 3> dacRegisters{};
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Keyboard. TakeKeystroke never waits: it returns the next keystroke typed, if any.
  virtual std::optional<Keystroke> TakeKeystroke() = 0;
  // Shows the display as it stands and blocks until a keystroke is waiting, costing no CPU.
  // Returns false when no keystroke will ever come (the key script is used up, the window was
  // closed, an interrupt from the terminal).
  virtual bool WaitForKeystroke() = 0;
  // Discards what was typed, then waits for one key and takes it (for the failure report's
  // prompt). Returns at once if no key can ever come.
  virtual void WaitForAnyKey() = 0;

  // Standard streams. A handle is the console unless it is a regular file or a pipe.
  virtual bool StandardInputIsConsole() = 0;
  virtual bool StandardOutputIsConsole() = 0;
  // Reads one byte of standard input, waiting for it; nullopt at the end of the input.
  virtual std::optional<std::uint8_t> ReadStandardInput() = 0;
  virtual void WriteStandardOutput(std::string_view bytes) = 0;

  // The local time of day.
  virtual TimeOfDay LocalTime() = 0;

  // Display. EnterGraphicsMode switches to the 320 x 200 mode showing the given memory, which
  // must outlive the mode; false when the host has no such display (its reason already told
  // on standard error). LeaveGraphicsMode returns the display to how it was found.
  virtual bool EnterGraphicsMode(const VideoMemory& memory) = 0;
  virtual void LeaveGraphicsMode() = 0;
  // Whether text written to the console also shows on the display.
  virtual bool DisplayShowsConsole() = 0;

  // The files of drive C.
  virtual DriveFiles& DriveC() = 0;
};

}  // namespace wander::platform

// The window backend: the game's screen in a desktop window, keystrokes from its keyboard.
#pragma once

#include <memory>

#include "platform/platform.hpp"
#include "platform/result.hpp"
#include "platform/window/window_options.hpp"

namespace wander::platform {

// A real backend with a window. The window opens with the graphics mode and closes when the mode
// is left; until then nothing needs a display. The picture is drawn from the game's video memory
// each time the game waits for a key, so a palette change shows on every pixel at once. Drive C,
// the standard streams and the clock are the parts given.
class SdlPlatform final : public Platform {
 public:
  SdlPlatform(WindowParts parts, WindowOptions window);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // Connects to the display the window will open on, so that a host without one is told before
  // the game starts; the problem is the host's reason. The graphics mode connects otherwise.
  Result<void> ConnectDisplay();

  // Scripted keys first, then the keys typed in the window; never waits.
  std::optional<Keystroke> TakeKeystroke() override;
  // Shows the screen if it changed, then sleeps on the window's events until a keystroke is
  // waiting (true) or the window is closed or the terminal interrupts (false).
  bool WaitForKeystroke() override;
  // Shows the screen, drops every key typed so far (scripted ones too), then waits for one fresh
  // key press in the window, or on the terminal when no window is open and standard output is
  // the console (else it returns at once).
  void WaitForAnyKey() override;
  // Opens the window; false with one line on standard error when the host has no display.
  bool EnterGraphicsMode(const VideoMemory& memory) override;
  void LeaveGraphicsMode() override;
  // True while the window is open: the console's text is drawn into the picture then.
  bool DisplayShowsConsole() override;

  bool StandardInputIsConsole() override;
  // True: the window is the console, whatever standard output is.
  bool StandardOutputIsConsole() override;
  std::optional<std::uint8_t> ReadStandardInput() override;
  void WriteStandardOutput(std::string_view bytes) override;
  TimeOfDay LocalTime() override;
  DriveFiles& DriveC() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wander::platform

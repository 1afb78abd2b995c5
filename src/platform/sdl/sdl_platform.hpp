// The window backend: the game's screen in a desktop window, keystrokes from its keyboard.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/host/host_platform.hpp"
#include "platform/sdl/sdl_bindings.hpp"

namespace wander::platform {

struct WindowOptions {
  // Size of the picture in whole multiples of 320 x 240 (or 320 x 200 with square pixels);
  // 0 chooses the largest multiple that fits in about 80% of the desktop. A multiple larger
  // than the desktop is reduced to the largest that fits, with a line on standard error.
  int scale = 0;
  bool fullscreen = false;  // start in desktop full screen
  // Show the pixels square (a 320 x 200 shape) instead of 1.2 times as tall as wide, the 4:3
  // shape the picture had on the monitors of its day.
  bool squarePixels = false;
  // Where the screenshot keys write, made when the first is taken; empty: the current folder
  // when the backend is made.
  std::filesystem::path screenshotFolder;
  // Also write the picture as the window shows it (4:3 unless square pixels, scaled), beside
  // the screen's own 320 x 200 one.
  bool screenshotAsShown = false;
  // A second screenshot key besides Print Screen, which desktops often keep for themselves: the
  // window library's key number, or 0 for none.
  int screenshotKey = 0;
  // Host keys bound to game keys (sdl_bindings.hpp); empty: none at all, every key as itself.
  std::vector<sdl::KeyBinding> bindings;
  // The game controller button that gives Esc, as the window library numbers them.
  int padEscButton = 4;  // Back
  // Told the new state each time the player switches full screen on or off.
  std::function<void(bool fullscreen)> fullscreenChanged;
  // Called when the connection to the display is lost; must not return (without it the process
  // ends with sdl::DisplayLostStatus).
  std::function<void()> displayLost;
};

// A real backend with a window. The window opens with the graphics mode and closes when the mode
// is left; until then nothing needs a display. The picture is drawn from the game's video memory
// each time the game waits for a key, so a palette change shows on every pixel at once.
class SdlPlatform final : public HostPlatform {
 public:
  SdlPlatform(HostOptions host, WindowOptions window);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // Scripted keys first, then the keys typed in the window; never waits.
  std::optional<Keystroke> TakeKeystroke() override;
  // Shows the screen if it changed, then sleeps on the window's events until a keystroke is
  // waiting (true) or the window is closed or the terminal interrupts (false).
  bool WaitForKeystroke() override;
  // Shows the screen, drops every key typed so far (scripted ones too), then waits for one fresh
  // key press in the window, or on the terminal when no window is open.
  void WaitForAnyKey() override;
  // Opens the window; false with one line on standard error when the host has no display.
  bool EnterGraphicsMode(const VideoMemory& memory) override;
  void LeaveGraphicsMode() override;
  // True while the window is open: the console's text is drawn into the picture then.
  bool DisplayShowsConsole() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wander::platform

// The window backend, made for the program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"
#include "platform/window/window_options.hpp"

namespace wander::app {

struct WindowSettings {
  int scale = 0;  // 0: a size that fits the desktop
  bool fullscreen = false;
  bool squarePixels = false;
  std::vector<std::string> bindings;  // "HOSTKEY=GAMEKEY", after the default ones
  std::string screenshotFolder;       // empty: the pictures folder's Wander
  bool screenshotAsShown = false;
  std::string screenshotKey = "F12";  // besides Print Screen; "none" for none
  std::string padEscButton = "back";
  std::function<void(bool fullscreen)> fullscreenChanged;  // told each switch of full screen
  // Called when the display goes away in the middle of the run; must not return.
  std::function<void()> displayLost;
};

// Whether the names in the settings are all known; the problem says what is wrong. Needs no
// window library, so that every run checks the settings, with or without a window.
platform::Result<void> CheckWindowSettings(const WindowSettings& window);

// The window backend on the parts; the settings must have passed CheckWindowSettings. It comes
// from the window module, which is loaded here, the first time a backend is made: the file
// "wander-window.so" beside the program (a build tree) or in LIBDIR/wander of the folder above
// the program's (installed). The problem, "cannot open a window: ...", when the module is not
// there or cannot be loaded.
platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const WindowSettings& window);

}  // namespace wander::app

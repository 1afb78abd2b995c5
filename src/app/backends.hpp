// The window backend, made for the program.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_platform.hpp"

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

// Whether the names in the settings are all known; false with error set to what is wrong.
bool CheckWindowSettings(const WindowSettings& window, std::string& error);

// The window backend; the settings must have passed CheckWindowSettings.
std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings& window);

}  // namespace wander::app

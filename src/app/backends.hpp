// The two displays the program can run on: a window, or memory only.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/host/host_platform.hpp"

namespace wander::app {

struct WindowSettings {
  int scale = 0;  // 0: a size that fits the desktop
  bool fullscreen = false;
  bool squarePixels = false;
};

// The window backend.
std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings& window);

// The headless backend.
std::unique_ptr<platform::Platform> MakeHeadlessPlatform(platform::HostOptions host);

}  // namespace wander::app

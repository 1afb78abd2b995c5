// The window backend, made for the program.
#include "app/backends.hpp"
#include "platform/sdl/sdl_platform.hpp"

namespace wander::app {

std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings& window) {
  platform::WindowOptions options;
  options.scale = window.scale;
  options.fullscreen = window.fullscreen;
  options.squarePixels = window.squarePixels;
  return std::make_unique<platform::SdlPlatform>(std::move(host), options);
}

}  // namespace wander::app

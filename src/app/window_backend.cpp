// The window backend, made for the program: the window module loaded only when a window is
// wanted.
#include "app/backends.hpp"

#include "platform/window/window_module_loader.hpp"

namespace wander::app {

platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const platform::WindowOptions& options) {
  auto module = platform::LoadWindowModule();
  if (!module) {
    return platform::Problem{"cannot open a window: " + module.error() +
                             "; run with --headless to play without one"};
  }
  auto platform = (*module)->makePlatform(std::move(parts), options);
  if (!platform) {
    return platform::Problem{"cannot open a window: " + platform.error() +
                             "; run with --headless to play without one"};
  }
  return platform;
}

}  // namespace wander::app

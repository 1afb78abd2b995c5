// The window backend, made for the program: the window module loaded only when a window is
// wanted.
#include "app/backends.hpp"

#include <string>

#include "platform/window/window_module_loader.hpp"

namespace wander::app {

namespace {

platform::Problem NoWindow(const std::string& reason) {
  return {"cannot open a window: " + reason + "; run with --headless to play without one"};
}

}  // namespace

platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const platform::WindowOptions& options) {
  auto module = platform::LoadWindowModule();
  if (!module) {
    return NoWindow(module.error());
  }
  auto platform = (*module)->makePlatform(std::move(parts), options);
  if (!platform) {
    return NoWindow(platform.error());
  }
  return platform;
}

}  // namespace wander::app

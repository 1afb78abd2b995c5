// The window backend, made for the program: the names of its settings resolved without the
// window library, and the window module loaded only when a window is wanted.
#include "app/backends.hpp"

#include <filesystem>
#include <optional>

#include "app/xdg_folders.hpp"
#include "platform/keyboard/host_key_names.hpp"
#include "platform/window/window_module_loader.hpp"

namespace wander::app {

namespace {

namespace fs = std::filesystem;

std::optional<platform::WindowOptions> Resolved(const WindowSettings& window, std::string& error) {
  platform::WindowOptions options;
  options.scale = window.scale;
  options.fullscreen = window.fullscreen;
  options.squarePixels = window.squarePixels;
  options.screenshotAsShown = window.screenshotAsShown;
  options.fullscreenChanged = window.fullscreenChanged;
  options.screenshotFolder = window.screenshotFolder.empty() ? DefaultScreenshotFolder()
                                                             : fs::path(window.screenshotFolder);
  auto bindings = platform::BindingsWith(window.bindings, error);
  if (!bindings) {
    return std::nullopt;
  }
  options.bindings = std::move(*bindings);
  if (window.screenshotKey != "none" && !window.screenshotKey.empty()) {
    auto key = platform::HostKeyNamed(window.screenshotKey);
    if (!key) {
      error = "the screenshot key \"" + window.screenshotKey +
              "\" is no key (names such as F12, Pause, ScrollLock, Insert)";
      return std::nullopt;
    }
    options.screenshotKey = *key;
  }
  auto button = platform::PadButtonNamed(window.padEscButton);
  if (!button) {
    error = "the pad button \"" + window.padEscButton +
            "\" is no button (a, b, x, y, back, start, leftshoulder, rightshoulder, ...)";
    return std::nullopt;
  }
  options.padEscButton = *button;
  options.displayLost = window.displayLost;
  return options;
}

platform::Problem NoWindow(const std::string& reason) {
  return {"cannot open a window: " + reason + "; run with --headless to play without one"};
}

}  // namespace

platform::Result<void> CheckWindowSettings(const WindowSettings& window) {
  std::string error;
  if (!Resolved(window, error)) {
    return platform::Problem{error};
  }
  return {};
}

platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const WindowSettings& window) {
  auto module = platform::LoadWindowModule();
  if (!module) {
    return NoWindow(module.error());
  }
  std::string error;
  auto options = Resolved(window, error);
  return (*module)->makePlatform(std::move(parts), options.value_or(platform::WindowOptions{}));
}

}  // namespace wander::app

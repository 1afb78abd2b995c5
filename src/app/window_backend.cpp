// The window backend, made for the program, with the names of its settings resolved.
#include "app/backends.hpp"
#include "app/xdg_folders.hpp"
#include "platform/sdl/sdl_bindings.hpp"
#include "platform/sdl/sdl_platform.hpp"

namespace wander::app {

namespace {

std::optional<platform::WindowOptions> Resolved(const WindowSettings& window,
                                                std::string& error) {
  platform::WindowOptions options;
  options.scale = window.scale;
  options.fullscreen = window.fullscreen;
  options.squarePixels = window.squarePixels;
  options.screenshotAsShown = window.screenshotAsShown;
  options.fullscreenChanged = window.fullscreenChanged;
  options.screenshotFolder =
      window.screenshotFolder.empty() ? DefaultScreenshotFolder()
                                      : std::filesystem::path(window.screenshotFolder);
  auto bindings = platform::sdl::BindingsWith(window.bindings, error);
  if (!bindings) {
    return std::nullopt;
  }
  options.bindings = std::move(*bindings);
  if (window.screenshotKey != "none" && !window.screenshotKey.empty()) {
    auto key = platform::sdl::HostKeyNamed(window.screenshotKey);
    if (!key) {
      error = "the screenshot key \"" + window.screenshotKey +
              "\" is no key (names such as F12, Pause, Scroll Lock, Insert)";
      return std::nullopt;
    }
    options.screenshotKey = *key;
  }
  auto button = platform::sdl::PadButtonNamed(window.padEscButton);
  if (!button) {
    error = "the pad button \"" + window.padEscButton +
            "\" is no button (a, b, x, y, back, start, leftshoulder, rightshoulder, ...)";
    return std::nullopt;
  }
  options.padEscButton = *button;
  options.displayLost = window.displayLost;
  return options;
}

}  // namespace

bool CheckWindowSettings(const WindowSettings& window, std::string& error) {
  return Resolved(window, error).has_value();
}

std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings& window) {
  std::string error;
  auto options = Resolved(window, error);
  return std::make_unique<platform::SdlPlatform>(std::move(host),
                                                 options.value_or(platform::WindowOptions{}));
}

}  // namespace wander::app

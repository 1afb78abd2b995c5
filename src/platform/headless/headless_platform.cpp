// The headless backend, assembled from its parts.
#include "platform/headless/headless_platform.hpp"

namespace wander::platform {

// Members initialise in declaration order: options_ is filled before script_ moves the keys out of
// it, and script_, fixedClock_ and console_ exist before the references that fall back on them.
HeadlessPlatform::HeadlessPlatform(DriveFiles& drive, OutputSink& output, HeadlessOptions options)
    : options_(std::move(options)),
      script_(std::move(options_.keys)),
      fixedClock_(options_.time),
      drive_(drive),
      output_(output),
      keys_(options_.keySource != nullptr ? *options_.keySource : script_),
      clock_(options_.clock != nullptr ? *options_.clock : fixedClock_),
      input_(options_.standardInput != nullptr ? *options_.standardInput : console_) {
}

bool HeadlessPlatform::EnterGraphicsMode(const VideoMemory&) {
  // Calling an empty std::function would throw, so an unset hook is skipped.
  if (options_.atGraphicsMode) {
    options_.atGraphicsMode();
  }
  // On false, Screen::SetGraphicsMode raises IllegalFunctionCall before touching the frame buffer
  // or palette.
  return options_.offersGraphics;
}

}  // namespace wander::platform

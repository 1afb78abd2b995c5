// The program under node has no window: without --headless it says so when the game would open one.
#include <cstdio>

#include "app/backends.hpp"
#include "platform/headless/headless_platform.hpp"

namespace wander::app {

// A headless backend on the program's parts that offers no graphics mode, so that the run ends
// with its report after the message.
platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const platform::WindowOptions&) {
  return std::unique_ptr<platform::Platform>(std::make_unique<platform::HeadlessPlatform>(
      parts.drive, parts.output,
      platform::HeadlessOptions{
          .keys = std::move(parts.scriptedKeys),
          .clock = &parts.clock,
          .standardInput = &parts.standardInput,
          .offersGraphics = false,
          .atGraphicsMode = [] {
            std::fprintf(stderr, "wander: this build has no window: run it with --headless\n");
          }}));
}

}  // namespace wander::app

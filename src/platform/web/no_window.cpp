// The program under node has no window: without --headless it says so when the game would open one.
#include <cstdio>

#include "app/backends.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_streams.hpp"

namespace wander::app {

// The window's settings mean nothing here; they are taken as they are.
bool CheckWindowSettings(const WindowSettings&, std::string&) {
  return true;
}

// A headless backend that offers no graphics mode, so that the run ends with its report after
// the message. Its parts live as long as the program, which makes one backend.
std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings&) {
  static std::unique_ptr<platform::DriveFiles> drive;
  static platform::HostStandardOutput output;
  static platform::HostStandardInput input;
  static std::optional<platform::HostClock> clock;
  drive = platform::MakeHostDrive(host.driveRoot, host.gameFolder);
  clock.emplace(host.fixedClock);
  return std::make_unique<platform::HeadlessPlatform>(
      *drive, output,
      platform::HeadlessOptions{
          .keys = std::move(host.scriptedKeys),
          .clock = &*clock,
          .standardInput = &input,
          .offersGraphics = false,
          .atGraphicsMode = [] {
            std::fprintf(stderr, "wander: this build has no window: run it with --headless\n");
          }});
}

}  // namespace wander::app

// The program under node has no window: without --headless it says so when the game would open one.
#include <cstdio>

#include "app/backends.hpp"
#include "platform/headless/headless_platform.hpp"

namespace wander::app {

namespace {

class NoWindowPlatform final : public platform::HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  bool EnterGraphicsMode(const platform::VideoMemory&) override {
    std::fprintf(stderr, "wander: this build has no window: run it with --headless\n");
    return false;
  }
};

}  // namespace

// The window's settings mean nothing here; they are taken as they are.
bool CheckWindowSettings(const WindowSettings&, std::string&) {
  return true;
}

std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings&) {
  return std::make_unique<NoWindowPlatform>(std::move(host));
}

}  // namespace wander::app

// The headless backend, made for the program.
#include "app/backends.hpp"
#include "platform/headless/headless_platform.hpp"

namespace wander::app {

std::unique_ptr<platform::Platform> MakeHeadlessPlatform(platform::HostOptions host) {
  return std::make_unique<platform::HeadlessPlatform>(std::move(host));
}

}  // namespace wander::app

/*
 * Makes the window platform by passing the host options to MakeHeadlessPlatform, ignoring the
 * window settings.
 */
#include "app/backends.hpp"
namespace wander::app {
std::unique_ptr<platform::Platform> MakeWindowPlatform(platform::HostOptions host,
                                                       const WindowSettings&) {
  return MakeHeadlessPlatform(std::move(host));
}
}  // namespace wander::app

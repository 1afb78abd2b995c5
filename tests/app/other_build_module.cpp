// A window module of another build, for the test that the program refuses it: the table is
// whole, but its build identity is not the program's.
#include "platform/window/window_module.hpp"

namespace {

wander::platform::Result<std::unique_ptr<wander::platform::Platform>> NoPlatform(
    wander::platform::WindowParts, wander::platform::WindowOptions) {
  return wander::platform::Problem{"no platform"};
}

wander::platform::Result<std::unique_ptr<wander::platform::ScreenViewer>> NoViewer(
    const std::string&, const wander::platform::WindowOptions&) {
  return wander::platform::Problem{"no viewer"};
}

constexpr wander::platform::WindowModule Table{"another build", NoPlatform, NoViewer};

}  // namespace

extern "C" __attribute__((visibility("default"))) const wander::platform::WindowModule*
WanderWindowModule() {
  return &Table;
}

// The window module's one exported function: the table through which a program makes the
// window backend, or a screen viewer, after loading the module.
#include "platform/window/window_module.hpp"

#include <string_view>

#include "platform/sdl/module/sdl_viewer.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "platform/sdl/sdl_video.hpp"
#include "platform/window/window_build.hpp"

namespace wander::platform {

namespace {

Result<std::unique_ptr<Platform>> MakeSdlPlatform(WindowParts parts, WindowOptions options) {
  auto platform = std::make_unique<SdlPlatform>(std::move(parts), std::move(options));
  if (auto display = platform->ConnectDisplay(); !display) {
    return Problem{sdl::NoDisplayReason(display.error())};
  }
  return std::unique_ptr<Platform>(std::move(platform));
}

static_assert(std::string_view(WindowModuleEntryName) == "WanderWindowModule");

constexpr WindowModule Table{WindowModuleBuild, MakeSdlPlatform, sdl::OpenSdlViewer};

}  // namespace

}  // namespace wander::platform

extern "C" __attribute__((visibility("default"))) const wander::platform::WindowModule*
WanderWindowModule() {
  return &wander::platform::Table;
}

// The PNG module's one exported function: the table of the libpng functions it holds.
#include "platform/host/png_module.hpp"

#include <string_view>

#include "platform/host/rgb_png.hpp"

namespace wander::platform {

namespace {

static_assert(std::string_view(PngModuleEntryName) == "WanderPngModule");

constexpr PngModule Table{PngModuleInterface, WANDER_VERSION, EncodeIndexedPng, EncodeRgbPng,
                          ReadIndexedPng};

}  // namespace

}  // namespace wander::platform

extern "C" __attribute__((visibility("default"))) const wander::platform::PngModule*
WanderPngModule() {
  return &wander::platform::Table;
}

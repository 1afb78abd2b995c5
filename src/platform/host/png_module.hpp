// The PNG functions of png_image.hpp as a module of their own, which the game loads the first
// time it writes a picture: a run that writes none never maps libpng or zlib.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/png_image.hpp"
#include "platform/result.hpp"

namespace wander::platform {

// Changed whenever the table or IndexedImage change; the first two fields keep their place.
constexpr int PngModuleInterface = 1;

struct PngModule {
  int interfaceVersion = 0;  // PngModuleInterface of the module's sources
  const char* version = "";  // the version of the build the module comes from
  Result<std::string> (*encodeIndexed)(const IndexedImage& image) = nullptr;
  std::optional<std::string> (*encodeRgb)(int width, int height,
                                          const std::vector<std::uint8_t>& rgb,
                                          std::string& error) = nullptr;
  Result<IndexedImage> (*readIndexed)(const std::filesystem::path& file) = nullptr;
};

// The name of the module's one exported function, which returns its table (never null).
constexpr const char* PngModuleEntryName = "WanderPngModule";
using PngModuleEntry = const PngModule* (*)();

// The file name of the module, found as the window module is (platform/module/module_file.hpp).
constexpr const char* PngModuleFileName = "wander-png.so";

}  // namespace wander::platform

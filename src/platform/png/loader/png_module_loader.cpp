// The PNG functions of the game: libpng lives in the PNG module, loaded the first time a picture
// is made or read, so that the many runs that make none never map libpng or zlib.
#include <string>

#include "platform/host/png_module.hpp"
#include "platform/host/rgb_png.hpp"
#include "platform/module/module_file.hpp"

namespace wander::platform {

namespace {

Result<const PngModule*> LoadPngModule() {
  static const PngModule* loaded = nullptr;
  if (loaded == nullptr) {
    auto module = LoadModuleTable<PngModule>(
        PngModuleFileName, PngModuleEntryName, "PNG module", PngModuleInterface, WANDER_VERSION,
        [](const PngModule& table) {
          return table.encodeIndexed != nullptr && table.encodeRgb != nullptr &&
                 table.readIndexed != nullptr;
        });
    if (!module) {
      return Problem{module.error()};
    }
    loaded = *module;
  }
  return loaded;
}

}  // namespace

Result<void> PngCodecReady() {
  if (auto module = LoadPngModule(); !module) {
    return Problem{module.error()};
  }
  return {};
}

Result<std::string> EncodeIndexedPng(const IndexedImage& image) {
  auto module = LoadPngModule();
  if (!module) {
    return Problem{module.error()};
  }
  return (*module)->encodeIndexed(image);
}

std::optional<std::string> EncodeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb,
                                        std::string& error) {
  auto module = LoadPngModule();
  if (!module) {
    error = module.error();
    return std::nullopt;
  }
  return (*module)->encodeRgb(width, height, rgb, error);
}

Result<IndexedImage> ReadIndexedPng(const std::filesystem::path& file) {
  auto module = LoadPngModule();
  if (!module) {
    return Problem{module.error()};
  }
  return (*module)->readIndexed(file);
}

}  // namespace wander::platform

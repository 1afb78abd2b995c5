// The screen as an indexed picture, and PNG files written whole, whatever makes their bytes.
#include "platform/host/host_file_io.hpp"
#include "platform/png/png_image.hpp"

namespace wander::platform {

// Fills an IndexedImage from the frame buffer and the DAC, and puts such images on disk. The PNG
// is encoded in memory first, so an encoding problem returns before ReplaceFile is called.
IndexedImage ScreenImage(const VideoMemory& memory) {
  IndexedImage image;
  image.width = ScreenWidth;
  image.height = ScreenHeight;
  image.pixels.assign(memory.frameBuffer.begin(), memory.frameBuffer.end());
  image.paletteRgb.resize(memory.dacRegisters.size());
  for (std::size_t i = 0; i < memory.dacRegisters.size(); ++i) {
    // A full 6-bit component of 63 becomes 252 | 3 = 255, so white stays full white.
    image.paletteRgb[i] = DacTo8Bit(memory.dacRegisters[i]);
  }
  return image;
}

Result<void> WriteIndexedPng(const IndexedImage& image, const std::filesystem::path& file) {
  Result<std::string> bytes = EncodeIndexedPng(image);
  if (!bytes) {
    return Problem{bytes.error()};
  }
  if (Result<void> written = ReplaceFile(file, *bytes); !written) {
    return Problem{"cannot write " + file.string() + ": " + written.error()};
  }
  return {};
}

}  // namespace wander::platform

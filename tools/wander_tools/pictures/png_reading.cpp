// PNG pictures read for the tools, by libpng.
#include <png.h>

#include "pictures.hpp"

namespace wander::tools {

// Uses libpng's simplified interface in its two stages: the first reads the header, so that size
// and format can be settled, and the second decodes into a buffer that this function supplies.
platform::Result<RgbImage> ReadRgbPng(const std::filesystem::path& file) {
  constexpr png_uint_32 MaxSide = 8192;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, file.c_str()) == 0) {
    return platform::Problem{"cannot read " + file.string() + ": " + png.message};
  }
  // Checked before the buffer is made, which at the full 8192 x 8192 takes 256 MiB. The image has
  // to be freed here, as the finishing call that would do so is never reached.
  if (png.width > MaxSide || png.height > MaxSide) {
    png_image_free(&png);
    return platform::Problem{file.string() + " is larger than " + std::to_string(MaxSide) +
                             " pixels a side"};
  }
  // Must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from the format.
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
    return platform::Problem{"cannot read " + file.string() + ": " + png.message};
  }
  RgbImage image(static_cast<int>(png.width), static_cast<int>(png.height), {0, 0, 0});
  image.alpha.resize(rgba.size() / 4);
  for (std::size_t pixel = 0; pixel * 4 < rgba.size(); ++pixel) {
    image.alpha[pixel] = rgba[pixel * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      image.rgb[pixel * 3 + c] = rgba[pixel * 4 + c];
    }
    image.hasTransparency = image.hasTransparency || rgba[pixel * 4 + 3] != 255;
  }
  return image;
}

}  // namespace wander::tools

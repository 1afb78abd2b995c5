// Indexed PNG pictures of the screen: written for screenshots, read back by tests and tools.
// The PNG functions have two implementations: on libpng (png_libpng.cpp), and an encoder of our
// own for the web build, which has no compression library (png_encoder_web.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::platform {

// An 8-bit indexed picture with its palette in 8-bit components.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;      // width x height indices, top row first
  std::vector<std::uint8_t> paletteRgb;  // red, green, blue per entry, 8 bits each
};

// A 6-bit DAC component as the screen shows it in 8 bits: (c << 2) | (c >> 4).
inline std::uint8_t DacTo8Bit(std::uint8_t component) {
  auto c = static_cast<std::uint8_t>(component & 0x3F);
  return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// The screen as a 320 x 200 picture with a 256-entry palette made from the DAC.
IndexedImage ScreenImage(const VideoMemory& memory);

// The bytes of an indexed PNG (colour type 3, bit depth 8, PLTE of every palette entry), or the
// problem when the picture is not a whole one.
Result<std::string> EncodeIndexedPng(const IndexedImage& image);

// Writes EncodeIndexedPng into a file whole: under a scratch name, then renamed over the file,
// so that the old file stays as it was when anything fails. A problem names the file.
Result<void> WriteIndexedPng(const IndexedImage& image, const std::filesystem::path& file);

// Reads an indexed 8-bit PNG, or gives the problem when the file is not one.
Result<IndexedImage> ReadIndexedPng(const std::filesystem::path& file);

}  // namespace wander::platform

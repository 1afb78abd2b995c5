// Pictures in 8-bit RGB: a window's contents, the screen taken back out of them, comparisons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/png/png_image.hpp"

namespace wander::testing {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue per pixel, top row first
};

// An indexed picture in the colours of its palette.
RgbPicture RgbOf(const platform::IndexedImage& image);

// The 320 x 200 screen out of a window showing it: the picture is the largest whole multiple
// of 320 x 240 (4:3) that fits the window, centred, and each screen pixel is read at the centre
// of the area it covers. nullopt when the window is smaller than 320 x 240.
std::optional<RgbPicture> ScreenOfWindow(const RgbPicture& window);

// Empty when the pictures are the same; otherwise how many pixels differ and the first of them.
std::string Differences(const RgbPicture& actual, const RgbPicture& expected);

// The picture enlarged by whole factors, each pixel a block.
RgbPicture Enlarged(const RgbPicture& picture, int factorX, int factorY);

// left and right next to each other, gap pixels apart, both at the top, on a grey that sets
// them off from their own black.
RgbPicture SideBySide(const RgbPicture& left, const RgbPicture& right, int gap);

// Writes an RGB PNG; false with error set when it cannot.
bool WriteRgbPng(const RgbPicture& picture, const std::filesystem::path& file, std::string& error);

}  // namespace wander::testing

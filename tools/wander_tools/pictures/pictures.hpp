// Pictures for the tools: true-colour images, PNG files of them, and simple drawing with the
// console font.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/png/png_image.hpp"
#include "platform/result.hpp"

namespace wander::tools {

using Rgb = std::array<std::uint8_t, 3>;

// A true-colour picture: red, green and blue per pixel, top row first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool hasTransparency = false;     // set by ReadRgbPng when a pixel was not fully opaque
  std::vector<std::uint8_t> alpha;  // per pixel as ReadRgbPng found it; empty for others

  RgbImage() = default;
  RgbImage(int w, int h, Rgb fill);
  Rgb At(int x, int y) const;
  // Sets one pixel; pixels off the picture are ignored.
  void Set(int x, int y, Rgb colour);
};

// Writes an 8-bit RGB PNG whole (under a scratch name, then renamed); the problem names the file.
platform::Result<void> WriteRgbPng(const RgbImage& image, const std::filesystem::path& file);
// Reads any PNG as 8-bit RGB (alpha dropped, noted in hasTransparency), or gives the problem
// when the file is no PNG.
platform::Result<RgbImage> ReadRgbPng(const std::filesystem::path& file);

// Each pixel made a square of scale x scale pixels (scale at least 1).
platform::IndexedImage Upscale(const platform::IndexedImage& image, int scale);
// The same for a true-colour picture.
RgbImage Upscale(const RgbImage& image, int scale);
// The colours of an indexed picture.
RgbImage ToRgb(const platform::IndexedImage& image);
// Copies a picture into another with its top-left pixel at (x, y), scaled by whole multiples.
void Paste(RgbImage& onto, const RgbImage& picture, int x, int y, int scale = 1);

void FillRect(RgbImage& image, int x, int y, int width, int height, Rgb colour);
// An outline of the given thickness inside the rectangle.
void FrameRect(RgbImage& image, int x, int y, int width, int height, int thickness, Rgb colour);
void DrawLine(RgbImage& image, int x0, int y0, int x1, int y1, Rgb colour);
// A filled arrowhead at (x1, y1) for the line from (x0, y0), pointing along it.
void DrawArrowhead(RgbImage& image, int x0, int y0, int x1, int y1, Rgb colour);
// Text in the 8 x 8 console font, its top-left pixel at (x, y); only the set pixels are drawn.
void DrawText(RgbImage& image, int x, int y, std::string_view text, Rgb colour);
// Text on a box of the background colour with a pixel of margin.
void DrawLabel(RgbImage& image, int x, int y, std::string_view text, Rgb colour, Rgb background);
constexpr int TextWidth(std::string_view text) {
  return static_cast<int>(text.size()) * 8;
}

}  // namespace wander::tools

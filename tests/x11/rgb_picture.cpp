// Pictures in 8-bit RGB: the screen out of a window capture, comparisons and PNG files.
#include "x11/rgb_picture.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace wander::testing {

namespace {

// Turns pictures into packed RGB bytes, resamples and compares them, and writes them out as PNG.
// Pixel access goes through one offset calculation, so the functions share a single layout: rows
// from the top, three bytes per pixel, no padding. A test's usual path is to reduce a window
// capture to screen size, convert the expected indexed image to RGB, and compare the two.
// Enlarging and joining serve pictures meant for people to look at.
constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ShownHeight = 240;  // the screen's height at 4:3

// Index of the pixel's red byte; green and blue follow it. The factors are widened before
// multiplying, so a large picture does not overflow int. x and y must lie inside the picture, as
// nothing here checks them.
std::size_t Offset(const RgbPicture& picture, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
          static_cast<std::size_t>(x)) *
         3;
}

std::string Colour(const RgbPicture& picture, std::size_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", picture.rgb[offset], picture.rgb[offset + 1],
                picture.rgb[offset + 2]);
  return text;
}

}  // namespace

RgbPicture RgbOf(const platform::IndexedImage& image) {
  RgbPicture picture{image.width, image.height, {}};
  picture.rgb.reserve(image.pixels.size() * 3);
  for (std::uint8_t index : image.pixels) {
    for (int component = 0; component < 3; ++component) {
      // Each palette entry takes three bytes, so index 5 reads bytes 15 to 17 and index 255 needs
      // a palette of 768 bytes.
      picture.rgb.push_back(image.paletteRgb[static_cast<std::size_t>(index * 3 + component)]);
    }
  }
  return picture;
}

std::optional<RgbPicture> ScreenOfWindow(const RgbPicture& window) {
  // Whole division rounds down and the tighter direction decides: 1024 x 768 gives min(3, 3) = 3,
  // a picture of 960 x 720 with margins of 32 and 24.
  int factor = std::min(window.width / ScreenWidth, window.height / ShownHeight);
  if (factor < 1) {
    return std::nullopt;
  }
  int width = ScreenWidth * factor;
  int height = ShownHeight * factor;
  int left = (window.width - width) / 2;
  int top = (window.height - height) / 2;
  RgbPicture screen{ScreenWidth, ScreenHeight,
                    std::vector<std::uint8_t>(ScreenWidth * ScreenHeight * 3)};
  for (int y = 0; y < ScreenHeight; ++y) {
    // The centre of screen row y, (y + 1/2) / 200 of the way down the picture.
    int windowY = top + (2 * y + 1) * height / (2 * ScreenHeight);
    for (int x = 0; x < ScreenWidth; ++x) {
      // At factor 3, column 0 reads window column 32 + 960 / 640 = 33, the middle of its three.
      int windowX = left + (2 * x + 1) * width / (2 * ScreenWidth);
      std::copy_n(
          window.rgb.begin() + static_cast<std::ptrdiff_t>(Offset(window, windowX, windowY)), 3,
          screen.rgb.begin() + static_cast<std::ptrdiff_t>(Offset(screen, x, y)));
    }
  }
  return screen;
}

std::string Differences(const RgbPicture& actual, const RgbPicture& expected) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return "the sizes differ: " + std::to_string(actual.width) + "x" +
           std::to_string(actual.height) + " for " + std::to_string(expected.width) + "x" +
           std::to_string(expected.height);
  }
  int count = 0;
  std::string first;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      std::size_t offset = Offset(actual, x, y);
      // One offset serves both pictures because their widths were found equal above.
      if (std::equal(actual.rgb.begin() + static_cast<std::ptrdiff_t>(offset),
                     actual.rgb.begin() + static_cast<std::ptrdiff_t>(offset + 3),
                     expected.rgb.begin() + static_cast<std::ptrdiff_t>(offset))) {
        continue;
      }
      // The scan goes row by row, so the pixel described is the leftmost one in the topmost
      // differing row.
      if (count++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                Colour(actual, offset) + " for " + Colour(expected, offset);
      }
    }
  }
  if (count == 0) {
    return "";
  }
  return std::to_string(count) + " pixels differ, the first at " + first;
}

RgbPicture Enlarged(const RgbPicture& picture, int factorX, int factorY) {
  RgbPicture large{picture.width * factorX, picture.height * factorY, {}};
  large.rgb.resize(static_cast<std::size_t>(large.width) * static_cast<std::size_t>(large.height) *
                   3);
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      // Dividing rounds down, so with factor 2 the target columns 6 and 7 both read source column
      // 3.
      std::copy_n(picture.rgb.begin() +
                      static_cast<std::ptrdiff_t>(Offset(picture, x / factorX, y / factorY)),
                  3, large.rgb.begin() + static_cast<std::ptrdiff_t>(Offset(large, x, y)));
    }
  }
  return large;
}

RgbPicture SideBySide(const RgbPicture& left, const RgbPicture& right, int gap) {
  RgbPicture both{left.width + gap + right.width, std::max(left.height, right.height), {}};
  // The fill stays visible in the gap and below the shorter picture.
  both.rgb.assign(static_cast<std::size_t>(both.width) * static_cast<std::size_t>(both.height) * 3,
                  0x60);
  auto place = [&both](const RgbPicture& part, int x0) {
    for (int y = 0; y < part.height; ++y) {
      std::copy_n(part.rgb.begin() + static_cast<std::ptrdiff_t>(Offset(part, 0, y)),
                  part.width * 3,
                  both.rgb.begin() + static_cast<std::ptrdiff_t>(Offset(both, x0, y)));
    }
  };
  place(left, 0);
  place(right, left.width + gap);
  return both;
}

bool WriteRgbPng(const RgbPicture& picture, const std::filesystem::path& file, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are tightly packed, as they are here.
  if (png_image_write_to_file(&image, file.c_str(), 0, picture.rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace wander::testing

// Pictures for the tools.
#include "pictures.hpp"

#include <cmath>
#include <cstdlib>

#include "app/common/whole_file.hpp"
#include "graphics/console_font.hpp"
#include "platform/png/rgb_png.hpp"

namespace wander::tools {

// The size is worked out in std::size_t, as the product of two ints could overflow. A 2 x 2
// picture gets 12 bytes. The alpha list stays empty and hasTransparency false.
RgbImage::RgbImage(int w, int h, Rgb fill) : width(w), height(h) {
  rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = fill[0];
    rgb[i + 1] = fill[1];
    rgb[i + 2] = fill[2];
  }
}

// Does no range check, unlike Set, so the caller must stay inside the picture. In a picture 10
// wide, (2, 1) is pixel 12 and starts at byte 36.
Rgb RgbImage::At(int x, int y) const {
  std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// The drawing functions below rely on this clipping: they pass coordinates beyond the edges,
// negative ones too, and only the part inside appears.
void RgbImage::Set(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) {
    return;
  }
  std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
  rgb[at] = colour[0];
  rgb[at + 1] = colour[1];
  rgb[at + 2] = colour[2];
}

// The PNG is encoded in memory before the file is touched, so a failed encoding writes nothing.
// Only the colours are passed on; the alpha list is not.
platform::Result<void> WriteRgbPng(const RgbImage& image, const std::filesystem::path& file) {
  platform::Result<std::string> bytes =
      platform::EncodeRgbPng(image.width, image.height, image.rgb);
  if (!bytes) {
    return platform::Problem{"cannot write " + file.string() + ": " + bytes.error()};
  }
  return app::WriteFileWhole(file, *bytes);
}

// Each new pixel finds its source by whole division: at scale 3, columns 3, 4 and 5 all read
// column 1. The palette is copied unchanged, so the indices keep their meaning.
platform::IndexedImage Upscale(const platform::IndexedImage& image, int scale) {
  platform::IndexedImage scaled;
  scaled.width = image.width * scale;
  scaled.height = image.height * scale;
  scaled.paletteRgb = image.paletteRgb;
  scaled.pixels.resize(static_cast<std::size_t>(scaled.width) *
                       static_cast<std::size_t>(scaled.height));
  for (int y = 0; y < scaled.height; ++y) {
    for (int x = 0; x < scaled.width; ++x) {
      scaled.pixels[static_cast<std::size_t>(y * scaled.width + x)] =
          image.pixels[static_cast<std::size_t>((y / scale) * image.width + x / scale)];
    }
  }
  return scaled;
}

RgbImage Upscale(const RgbImage& image, int scale) {
  RgbImage scaled(image.width * scale, image.height * scale, {0, 0, 0});
  for (int y = 0; y < scaled.height; ++y) {
    for (int x = 0; x < scaled.width; ++x) {
      scaled.Set(x, y, image.At(x / scale, y / scale));
    }
  }
  return scaled;
}

RgbImage ToRgb(const platform::IndexedImage& image) {
  RgbImage rgb(image.width, image.height, {0, 0, 0});
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // The palette holds three bytes a colour, so index 5 reads bytes 15 to 17. An index beyond a
    // short palette gives black instead of a read past its end.
    std::size_t entry = image.pixels[i] * std::size_t{3};
    for (std::size_t c = 0; c < 3; ++c) {
      rgb.rgb[i * 3 + c] = entry + c < image.paletteRgb.size() ? image.paletteRgb[entry + c] : 0;
    }
  }
  return rgb;
}

// Parts that fall outside the target are dropped by Set. The alpha of the picture is not looked
// at, so every pixel covers what was there.
void Paste(RgbImage& onto, const RgbImage& picture, int x, int y, int scale) {
  for (int py = 0; py < picture.height * scale; ++py) {
    for (int px = 0; px < picture.width * scale; ++px) {
      onto.Set(x + px, y + py, picture.At(px / scale, py / scale));
    }
  }
}

void FillRect(RgbImage& image, int x, int y, int width, int height, Rgb colour) {
  for (int py = y; py < y + height; ++py) {
    for (int px = x; px < x + width; ++px) {
      image.Set(px, py, colour);
    }
  }
}

// Four filled bands, laid inside the rectangle: with y 10, height 20 and thickness 2 the bottom
// band covers rows 28 and 29. They overlap in the corners, which does not show as all have one
// colour.
void FrameRect(RgbImage& image, int x, int y, int width, int height, int thickness, Rgb colour) {
  FillRect(image, x, y, width, thickness, colour);
  FillRect(image, x, y + height - thickness, width, thickness, colour);
  FillRect(image, x, y, thickness, height, colour);
  FillRect(image, x + width - thickness, y, thickness, height, colour);
}

// Bresenham's line in whole numbers, with dy kept negative so that one error value serves all
// directions. Both ends are drawn, and equal ends give one pixel. From (0, 0) to (3, 1) it sets
// (0, 0), (1, 0), (2, 1) and (3, 1).
void DrawLine(RgbImage& image, int x0, int y0, int x1, int y1, Rgb colour) {
  int dx = std::abs(x1 - x0);
  int dy = -std::abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1;
  int stepY = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    image.Set(x0, y0, colour);
    if (x0 == x1 && y0 == y1) {
      return;
    }
    // Taken once before either step, so both tests judge the same error; when both hold, the line
    // moves diagonally.
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y0 += stepY;
    }
  }
}

void DrawText(RgbImage& image, int x, int y, std::string_view text, Rgb colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const graphics::Glyph& glyph = graphics::GlyphOf(static_cast<std::uint8_t>(text[i]));
    for (int row = 0; row < graphics::GlyphSize; ++row) {
      for (int col = 0; col < graphics::GlyphSize; ++col) {
        // The highest bit of a glyph row is its leftmost pixel, so column 0 tests bit 7.
        if ((glyph[static_cast<std::size_t>(row)] >> (7 - col)) & 1) {
          image.Set(x + static_cast<int>(i) * graphics::GlyphSize + col, y + row, colour);
        }
      }
    }
  }
}

void DrawArrowhead(RgbImage& image, int x0, int y0, int x1, int y1, Rgb colour) {
  constexpr double Length = 9;
  constexpr double HalfWidth = 4;
  double dx = x1 - x0;
  double dy = y1 - y0;
  double length = std::sqrt(dx * dx + dy * dy);
  // A line shorter than a pixel has no usable direction, and a length of zero would be divided by
  // below.
  if (length < 1) {
    return;
  }
  dx /= length;
  dy /= length;
  // The base of the head, across the line, filled by lines from the tip to every point of it.
  double baseX = x1 - dx * Length;
  double baseY = y1 - dy * Length;
  // (-dy, dx) is the direction at right angles to the line. Half-pixel steps give 17 lines from
  // the tip, close enough to fill the head. For a line from (0, 0) to (20, 0) the base stands at x
  // 11, from y -4 to 4.
  for (double t = -HalfWidth; t <= HalfWidth; t += 0.5) {
    DrawLine(image, x1, y1, static_cast<int>(std::lround(baseX - dy * t)),
             static_cast<int>(std::lround(baseY + dx * t)), colour);
  }
}

// The box must be filled before the text, or it would cover it. Three characters get a box 26
// pixels wide.
void DrawLabel(RgbImage& image, int x, int y, std::string_view text, Rgb colour, Rgb background) {
  FillRect(image, x - 1, y - 1, TextWidth(text) + 2, graphics::GlyphSize + 2, background);
  DrawText(image, x, y, text, colour);
}

}  // namespace wander::tools

// The window's notices: bands of text at the foot of the picture.
#include "app/notices.hpp"

#include <cstdint>

#include "graphics/console_font.hpp"

namespace wander::app {

namespace {

// The palette entries of the least and the most light: the band and its letters.
std::pair<std::uint8_t, std::uint8_t> DarkestAndBrightest(const platform::VideoMemory& picture) {
  int darkest = 0;
  int brightest = 0;
  // Both sums start outside the range of a VGA palette (0 to 189, three components of 0 to 63), so
  // entry 0 sets them; on a tie the lowest entry stays.
  int darkestSum = 1000;
  int brightestSum = -1;
  for (int entry = 0; entry < 256; ++entry) {
    int sum = picture.dacRegisters[entry * 3] + picture.dacRegisters[entry * 3 + 1] +
              picture.dacRegisters[entry * 3 + 2];
    if (sum < darkestSum) {
      darkest = entry;
      darkestSum = sum;
    }
    if (sum > brightestSum) {
      brightest = entry;
      brightestSum = sum;
    }
  }
  return {static_cast<std::uint8_t>(darkest), static_cast<std::uint8_t>(brightest)};
}

}  // namespace

void DrawNotices(platform::VideoMemory& picture, const std::vector<std::string>& lines) {
  constexpr int Margin = 2;
  constexpr int LineHeight = graphics::GlyphSize + 2 * Margin;
  auto [band, letters] = DarkestAndBrightest(picture);
  // The block of lines ends at the last row: with 8-pixel glyphs a line takes 12 rows, so two
  // lines on 200 rows start at row 176.
  int top = platform::ScreenHeight - LineHeight * static_cast<int>(lines.size());
  for (const std::string& line : lines) {
    int width = static_cast<int>(line.size()) * graphics::GlyphSize + 2 * Margin;
    width = std::min(width, platform::ScreenWidth);
    for (int y = top; y < top + LineHeight && y < platform::ScreenHeight; ++y) {
      for (int x = 0; x < width; ++x) {
        picture.frameBuffer[y * platform::ScreenWidth + x] = band;
      }
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      int left = Margin + static_cast<int>(i) * graphics::GlyphSize;
      // Only whole letters are drawn: with 8-pixel glyphs on 320 columns, the letter at index 38
      // ends at 314 and the next would end at 322, so 39 fit.
      if (left + graphics::GlyphSize > platform::ScreenWidth) {
        break;
      }
      // char may be signed; the cast keeps codes from 128 up from turning negative.
      const graphics::Glyph& glyph = graphics::GlyphOf(static_cast<std::uint8_t>(line[i]));
      for (int row = 0; row < graphics::GlyphSize; ++row) {
        for (int column = 0; column < graphics::GlyphSize; ++column) {
          // The highest bit of a glyph's row is its leftmost pixel; clear bits leave the band
          // showing.
          if ((glyph[row] & (0x80 >> column)) != 0) {
            picture.frameBuffer[(top + Margin + row) * platform::ScreenWidth + left + column] =
                letters;
          }
        }
      }
    }
    top += LineHeight;
  }
}

}  // namespace wander::app

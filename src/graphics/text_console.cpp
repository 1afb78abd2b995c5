// The teletype that draws console text into the frame buffer.
#include "graphics/text_console.hpp"

#include <algorithm>
#include <cstddef>

#include "graphics/console_font.hpp"

namespace wander::graphics {

namespace {

constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t Bell = 0x07;
constexpr std::uint8_t Backspace = 0x08;

}  // namespace

void TextConsole::Write(std::string_view bytes) {
  if (!screen_.InGraphicsMode()) {
    return;
  }
  for (char byte : bytes) {
    auto code = static_cast<std::uint8_t>(byte);
    switch (code) {
      case CarriageReturn:
        column_ = 0;
        break;
      case LineFeed:
        NextRow();
        break;
      case Bell:
        // There is no sound; the bell leaves the screen as it is.
        break;
      case Backspace:
        column_ = std::max(column_ - 1, 0);
        break;
      default:
        DrawCell(code);
        ++column_;
        if (column_ == ConsoleColumns) {
          column_ = 0;
          NextRow();
        }
        break;
    }
  }
}

void TextConsole::Reset() {
  column_ = 0;
  row_ = 0;
}

void TextConsole::DrawCell(std::uint8_t code) {
  const Glyph& glyph = GlyphOf(code);
  auto& frame = screen_.Memory().frameBuffer;
  for (int line = 0; line < GlyphSize; ++line) {
    int y = row_ * GlyphSize + line;
    for (int bit = 0; bit < GlyphSize; ++bit) {
      int x = column_ * GlyphSize + bit;
      bool lit = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
      frame[static_cast<std::size_t>(y * ScreenWidth + x)] = lit ? ConsoleTextAttribute : 0;
    }
  }
}

void TextConsole::NextRow() {
  if (row_ < ConsoleRows - 1) {
    ++row_;
    return;
  }
  // At the bottom the whole screen moves up one row of cells and the freed row is cleared.
  auto& frame = screen_.Memory().frameBuffer;
  constexpr std::size_t RowBytes = static_cast<std::size_t>(GlyphSize * ScreenWidth);
  std::copy(frame.begin() + RowBytes, frame.end(), frame.begin());
  std::fill(frame.end() - RowBytes, frame.end(), 0);
}

}  // namespace wander::graphics

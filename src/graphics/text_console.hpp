// The console drawn into the frame buffer while the display is in the graphics mode.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/screen.hpp"
#include "runtime/console.hpp"

namespace wander::graphics {

constexpr int ConsoleColumns = 40;
constexpr int ConsoleRows = 25;
// The attribute console text is drawn in; the rest of each cell becomes attribute 0.
constexpr std::uint8_t ConsoleTextAttribute = 15;

// A teletype over the screen: 40 x 25 cells of 8 x 8 pixels, written from the cursor onwards.
// CR returns to column 0, LF moves down one row, a character in the last column wraps to the
// next row, and moving below the last row scrolls the whole screen up by one row of cells.
class TextConsole final : public runtime::ScreenConsole {
 public:
  explicit TextConsole(Screen& screen) : screen_(screen) {}

  // Draws the bytes at the cursor and moves it on; does nothing outside the graphics mode.
  void Write(std::string_view bytes) override;

  // Puts the cursor back at the top-left cell, as setting the graphics mode does.
  void Reset();

  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

 private:
  void DrawCell(std::uint8_t code);
  void NextRow();

  Screen& screen_;
  int column_ = 0;
  int row_ = 0;
};

}  // namespace wander::graphics

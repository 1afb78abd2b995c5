// Tests of the console drawn into the frame buffer: cells, cursor, wrapping, scrolling, the font.
#include "graphics/text_console.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/console_font.hpp"
#include "support/test_hosts.hpp"

namespace wander::graphics {
namespace {

using testing::MemoryMachine;

constexpr std::uint8_t Background = 9;

class TextConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.SetGraphicsMode(run.machine);
    screen.Memory().frameBuffer.fill(Background);
  }

  std::uint8_t Pixel(int x, int y) const {
    return screen.Memory().frameBuffer[y * ScreenWidth + x];
  }

  MemoryMachine run;
  Screen screen;
  TextConsole console{screen};
};

TEST_F(TextConsoleTest, ACharacterFillsItsCellInAttribute15OnAttribute0) {
  // Given the cursor in column 1 of row 1,
  console.Write("\n ");
  // when "A" is written, its cell shows the glyph and clears the rest; other cells are untouched.
  console.Write("A");
  const Glyph& glyph = GlyphOf('A');
  for (int y = 8; y < 16; ++y) {
    for (int x = 8; x < 16; ++x) {
      bool lit = (glyph[y - 8] & (0x80 >> (x - 8))) != 0;
      ASSERT_EQ(Pixel(x, y), lit ? 15 : 0) << "at (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(Pixel(16, 8), Background);
  EXPECT_EQ(Pixel(8, 16), Background);
  EXPECT_EQ(Pixel(0, 0), Background);
}

TEST_F(TextConsoleTest, TheCursorFollowsCarriageReturnsLineFeedsAndWraps) {
  struct Case {
    std::string written;
    int column;
    int row;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"AB", 2, 0},
      {"AB\r", 0, 0},
      {"AB\n", 2, 1},
      {"\r\n\r\n\r\n", 0, 3},
      {std::string(39, 'x'), 39, 0},
      {std::string(40, 'x'), 0, 1},  // the last column wraps at once
      {std::string(41, 'x'), 1, 1},
      {std::string(40, 'x') + "\r\n", 0, 2},
      {"AB\b", 1, 0},
      {"\b", 0, 0},
      {"\a", 0, 0},
  };
  for (const Case& c : cases) {
    console.Reset();
    console.Write(c.written);
    EXPECT_EQ(console.CursorColumn(), c.column) << "after " << ::testing::PrintToString(c.written);
    EXPECT_EQ(console.CursorRow(), c.row) << "after " << ::testing::PrintToString(c.written);
  }
}

TEST_F(TextConsoleTest, ALineFeedOnTheLastRowScrollsTheScreenUpByOneCell) {
  // Given a screen whose every pixel row y holds attribute y and the cursor on the last row,
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      screen.Memory().frameBuffer[y * ScreenWidth + x] = static_cast<std::uint8_t>(y);
    }
  }
  console.Write(std::string(24, '\n'));
  ASSERT_EQ(console.CursorRow(), 24);
  // when one more line feed comes, everything moves up eight pixel rows and the bottom clears.
  console.Write("\n");
  EXPECT_EQ(console.CursorRow(), 24);
  for (int y = 0; y < ScreenHeight; ++y) {
    int expected = y < ScreenHeight - 8 ? y + 8 : 0;
    ASSERT_EQ(Pixel(0, y), expected) << "row " << y;
    ASSERT_EQ(Pixel(ScreenWidth - 1, y), expected) << "row " << y;
  }
}

TEST_F(TextConsoleTest, FillingTheLastCellScrollsAndKeepsTheTextAbove) {
  console.Write(std::string(24 * 40, ' '));
  console.Write("Z" + std::string(39, ' '));
  // The "Z" written on the last row has moved up one row of cells.
  EXPECT_EQ(console.CursorColumn(), 0);
  EXPECT_EQ(console.CursorRow(), 24);
  const Glyph& glyph = GlyphOf('Z');
  for (int line = 0; line < 8; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      bool lit = (glyph[line] & (0x80 >> bit)) != 0;
      ASSERT_EQ(Pixel(bit, 23 * 8 + line), lit ? 15 : 0);
    }
  }
  for (int x = 0; x < ScreenWidth; ++x) {
    ASSERT_EQ(Pixel(x, 24 * 8), 0);
  }
}

TEST_F(TextConsoleTest, ResetReturnsTheCursorHome) {
  console.Write("abc\r\ndef");
  console.Reset();
  EXPECT_EQ(console.CursorColumn(), 0);
  EXPECT_EQ(console.CursorRow(), 0);
}

TEST(TextConsole, DrawsNothingOutsideTheGraphicsMode) {
  Screen screen;
  TextConsole console(screen);
  console.Write("File not found");
  for (std::uint8_t pixel : screen.Memory().frameBuffer) {
    ASSERT_EQ(pixel, 0);
  }
  EXPECT_EQ(console.CursorColumn(), 0);
}

TEST(ConsoleFont, EveryPrintableCharacterHasItsOwnVisibleGlyph) {
  std::set<Glyph> seen;
  for (int code = 33; code <= 126; ++code) {
    const Glyph& glyph = GlyphOf(static_cast<std::uint8_t>(code));
    EXPECT_NE(glyph, Glyph{}) << "code " << code;
    EXPECT_NE(glyph, GlyphOf(0)) << "code " << code;
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats another glyph";
  }
  EXPECT_EQ(GlyphOf(' '), Glyph{});
}

TEST(ConsoleFont, BytesWithoutACharacterShowAsOneVisibleBox) {
  const int codes[] = {0, 7, 31, 127, 128, 200, 255};
  for (int code : codes) {
    EXPECT_EQ(GlyphOf(static_cast<std::uint8_t>(code)), GlyphOf(0)) << "code " << code;
  }
  EXPECT_NE(GlyphOf(0), Glyph{});
}

}  // namespace
}  // namespace wander::graphics

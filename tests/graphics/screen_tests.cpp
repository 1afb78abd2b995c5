// Tests of the screen model: the mode set, palette attributes, putting pictures, the DAC port.
#include "graphics/screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "support/expect_error.hpp"
#include "support/test_hosts.hpp"

namespace wander::graphics {
namespace {

using testing::ErrorNumberOf;
using testing::MemoryMachine;

constexpr int IllegalFunctionCall = 5;
// Differs from the 0 that a mode set leaves, so untouched pixels can be told from cleared ones.
constexpr std::uint8_t Background = 9;

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Register reg occupies three consecutive bytes starting at reg * 3, in the order red, green,
// blue; register 2 is bytes 6, 7 and 8. The index is not checked, so reg must lie in 0 to 255.
Rgb RegisterOf(const Screen& screen, int reg) {
  const auto& dac = screen.Memory().dacRegisters;
  return {dac[reg * 3], dac[reg * 3 + 1], dac[reg * 3 + 2]};
}

// An ImageBlock whose pixel bytes are 1, 2, 3, ... (wrapping before 0), so that a misplaced or
// mis-strided copy shows.
std::vector<std::uint8_t> ImageBlock(int widthBits, int height, std::size_t pixelCount) {
  // The header is two 16-bit values, low byte first: the width in bits, then the height. A width
  // of 2560 becomes 0x00, 0x0A, and -128 becomes 0x80, 0xFF, which lets the tests pass negative
  // sizes.
  std::vector<std::uint8_t> image = {static_cast<std::uint8_t>(widthBits & 0xFF),
                                     static_cast<std::uint8_t>((widthBits >> 8) & 0xFF),
                                     static_cast<std::uint8_t>(height & 0xFF),
                                     static_cast<std::uint8_t>((height >> 8) & 0xFF)};
  for (std::size_t i = 0; i < pixelCount; ++i) {
    // The values run from 1 to 250 and repeat. Neither 16 nor 320 is a multiple of 250, so a copy
    // that is off by a row at those widths reads different bytes.
    image.push_back(static_cast<std::uint8_t>(i % 250 + 1));
  }
  return image;
}

class ScreenTest : public ::testing::Test {
 protected:
  // The fill has to follow the mode set, which clears the frame buffer to 0. A test that sets the
  // mode again loses this background.
  void SetUp() override {
    screen.SetGraphicsMode(run.machine);
    screen.Memory().frameBuffer.fill(Background);
  }

  MemoryMachine run;
  Screen screen;
};

TEST_F(ScreenTest, ModeSetClearsTheScreenAndLeavesTheWriteIndexAtRed) {
  // Given a screen and DAC full of leftovers,
  screen.Memory().frameBuffer.fill(77);
  // Two writes leave the DAC waiting for the blue of register 0, so the checks below also prove
  // that the component position is reset, not just the register index.
  screen.WriteDacData(1);
  screen.WriteDacData(2);
  // when the mode is set again,
  screen.SetGraphicsMode(run.machine);
  // every pixel is attribute 0 and the next DAC write goes to the red of register 0.
  for (std::uint8_t pixel : screen.Memory().frameBuffer) {
    ASSERT_EQ(pixel, 0);
  }
  EXPECT_TRUE(screen.InGraphicsMode());
  EXPECT_EQ(screen.DacWriteIndex(), 0);
  EXPECT_EQ(screen.DacComponent(), 0);
  EXPECT_EQ(RegisterOf(screen, 0), (Rgb{0, 0, 0}));
}

TEST(Screen, ModeSetOnADisplayWithoutTheModeFailsAndChangesNothing) {
  // This test builds its own screen because the fixture would already have entered the graphics
  // mode.
  MemoryMachine run(/*offersGraphics=*/false);
  Screen screen;
  // Both fills differ from what a mode set produces, so clearing the screen or loading the palette
  // before the refusal is noticed would show.
  screen.Memory().frameBuffer.fill(77);
  screen.Memory().dacRegisters.fill(5);

  EXPECT_EQ(ErrorNumberOf([&] { screen.SetGraphicsMode(run.machine); }), IllegalFunctionCall);
  EXPECT_FALSE(screen.InGraphicsMode());
  EXPECT_EQ(screen.Memory().frameBuffer[0], 77);
  EXPECT_EQ(RegisterOf(screen, 0), (Rgb{5, 5, 5}));
}

TEST_F(ScreenTest, ModeSetLoadsTheStandardDefaultPalette) {
  struct Case {
    int reg;
    Rgb colour;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},     {1, {0, 0, 42}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},  {14, {63, 63, 21}},  {15, {63, 63, 63}},  {16, {0, 0, 0}},
      {23, {24, 24, 24}}, {31, {63, 63, 63}},  {32, {0, 0, 63}},    {36, {63, 0, 63}},
      {40, {63, 0, 0}},   {42, {63, 31, 0}},   {44, {63, 63, 0}},   {48, {0, 63, 0}},
      {52, {0, 63, 63}},  {55, {0, 16, 63}},   {56, {31, 31, 63}},  {80, {45, 45, 63}},
      {104, {0, 0, 28}},  {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},
      {200, {8, 8, 16}},  {224, {11, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},
      {255, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegisterOf(screen, c.reg), c.colour) << "register " << c.reg;
  }
  // DAC components are six bits wide; this covers the registers that the table does not sample.
  for (std::uint8_t component : screen.Memory().dacRegisters) {
    ASSERT_LE(component, 63);
  }
}

TEST_F(ScreenTest, PutImageCopiesOnlyPicturesThatLieWhollyOnTheScreen) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  // left and top are either both given or both empty, and the loop tests only left to decide
  // whether failure is expected.
  struct Case {
    float x;
    float y;
    int widthBits;
    int height;
    std::optional<int> left;  // where the picture lands; nothing when it must fail
    std::optional<int> top;
  };
  const Case cases[] = {
      {304, 184, 128, 16, 304, 184},  // exactly the bottom-right corner
      {304, 176, 128, 16, 304, 176},
      {0, 0, 2560, 200, 0, 0},  // the whole screen
      {305, 184, 128, 16, {}, {}},
      {304, 185, 128, 16, {}, {}},
      {320, 0, 128, 16, {}, {}},
      {1, 0, 2560, 1, {}, {}},
      {-1, 0, 8, 1, {}, {}},
      {0, -1, 8, 1, {}, {}},
      {15.5f, 0, 128, 16, 16, 0},  // halves go to the even neighbour
      {16.5f, 0, 128, 16, 16, 0},
      {0, 1.5f, 128, 16, 0, 2},
      {-0.5f, 0, 128, 16, 0, 0},
      {303.6f, 0, 128, 16, 304, 0},
      {304.5f, 0, 128, 16, 304, 0},
      {305.5f, 0, 128, 16, {}, {}},
      {0, 0, 130, 16, 0, 0},  // the two extra bits are ignored
      {0, 0, 7, 16, {}, {}},
      {0, 0, 0, 16, {}, {}},
      {0, 0, 128, 0, {}, {}},
      {0, 0, -128, 16, {}, {}},
      {0, 0, 128, -16, {}, {}},
      {32767.5f, 0, 8, 1, {}, {}},  // positions beyond 16 bits never fit
      {-40000, 0, 8, 1, {}, {}},
      {1e30f, 0, 8, 1, {}, {}},
      {NaN, 0, 8, 1, {}, {}},
  };
  for (const Case& c : cases) {
    screen.Memory().frameBuffer.fill(Background);
    // Whole bytes only: 130 bits give 16 pixels, and 7 bits give 0, which must fail.
    int width = c.widthBits / 8;
    // Sizes that are not positive get a bare header, since a negative product would turn into a
    // huge unsigned count. Otherwise the block is exactly long enough, so a failure comes from the
    // position or size and not from missing pixels.
    std::size_t pixelCount =
        width > 0 && c.height > 0 ? static_cast<std::size_t>(width * c.height) : 0;
    std::vector<std::uint8_t> image = ImageBlock(c.widthBits, c.height, pixelCount);

    std::optional<int> error = ErrorNumberOf([&] { screen.PutImage(c.x, c.y, image); });

    SCOPED_TRACE(::testing::Message() << "x " << c.x << ", y " << c.y << ", widthBits "
                                      << c.widthBits << ", height " << c.height);
    const auto& frame = screen.Memory().frameBuffer;
    if (!c.left) {
      EXPECT_EQ(error, IllegalFunctionCall);
      // The whole frame is counted, so a picture drawn in part before the error would be caught.
      EXPECT_EQ(std::count(frame.begin(), frame.end(), Background), frame.size());
      continue;
    }
    ASSERT_EQ(error, std::nullopt);
    std::size_t changed = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        std::uint8_t pixel = frame[y * ScreenWidth + x];
        int column = x - *c.left;
        int row = y - *c.top;
        bool inside = column >= 0 && column < width && row >= 0 && row < c.height;
        // Pixels follow the 4 header bytes row by row without padding. In a picture 16 wide, row
        // 1, column 1 is byte 4 + 16 + 1 = 21.
        std::uint8_t expected = inside ? image[4 + row * width + column] : Background;
        ASSERT_EQ(pixel, expected) << "at (" << x << ", " << y << ")";
        changed += inside ? 1 : 0;
      }
    }
    // Counts covered positions rather than altered values, because a picture may itself contain
    // the background value. Equality shows that the expected rectangle lies entirely on the
    // screen.
    EXPECT_EQ(changed, pixelCount);
  }
}

TEST_F(ScreenTest, PutImageFailsWhenTheBlockHoldsTooFewPixelBytes) {
  // A 16 x 16 picture needs 256 pixel bytes after its 4-byte header.
  std::vector<std::uint8_t> shortImage = ImageBlock(128, 16, 255);
  EXPECT_EQ(ErrorNumberOf([&] { screen.PutImage(0, 0, shortImage); }), IllegalFunctionCall);
  // This block stops inside the header: it has the width 128 but no height.
  std::vector<std::uint8_t> headerOnly = {0x80, 0x00};
  EXPECT_EQ(ErrorNumberOf([&] { screen.PutImage(0, 0, headerOnly); }), IllegalFunctionCall);
  EXPECT_EQ(screen.Memory().frameBuffer[0], Background);
}

TEST(Screen, PutImageBeforeTheModeSetFails) {
  Screen screen;
  // A valid picture of one pixel, so only the missing mode set can explain the error. Its pixel is
  // 1, which would show against the 0 checked below.
  std::vector<std::uint8_t> image = ImageBlock(8, 1, 1);
  EXPECT_EQ(ErrorNumberOf([&] { screen.PutImage(0, 0, image); }), IllegalFunctionCall);
  EXPECT_EQ(screen.Memory().frameBuffer[0], 0);
}

TEST_F(ScreenTest, SetPaletteAttributeChecksTheColourAndUsesTheLowByteOfTheAttribute) {
  struct Case {
    std::int16_t attribute;
    PaletteColour colour;
    std::optional<int> reg;  // the register changed; nothing when the call must fail
    Rgb expected;
  };
  // A colour packs red in the low byte, then green, then blue, each at most 63. 406832 is
  // 0x063530, giving red 0x30 = 48, green 0x35 = 53 and blue 6. Attribute 258 is 0x0102, so its
  // low byte selects register 2, and -1 selects 255.
  const Case cases[] = {
      {2, 406832, 2, {48, 53, 6}},
      {2, 0x3F3F3F, 2, {63, 63, 63}},
      {10, 0, 10, {0, 0, 0}},
      {258, 0x010203, 2, {3, 2, 1}},
      {-1, 0x3F0000, 255, {0, 0, 63}},
      {2, 64, {}, {}},          // red 64
      {2, 0x8000, {}, {}},      // green 128
      {2, 0x400000, {}, {}},    // blue 64
      {2, 0x01000000, {}, {}},  // the top byte set
      {2, -2, {}, {}},
      {2, std::numeric_limits<std::int32_t>::min(), {}, {}},
  };
  for (const Case& c : cases) {
    // Restores the palette and write index changed by the previous case, before the snapshot is
    // taken.
    screen.SetGraphicsMode(run.machine);
    std::array<std::uint8_t, 768> before = screen.Memory().dacRegisters;

    std::optional<int> error =
        ErrorNumberOf([&] { screen.SetPaletteAttribute(c.attribute, c.colour); });

    SCOPED_TRACE(::testing::Message() << "attribute " << c.attribute << ", colour " << c.colour);
    if (!c.reg) {
      EXPECT_EQ(error, IllegalFunctionCall);
      EXPECT_EQ(screen.Memory().dacRegisters, before);
      continue;
    }
    ASSERT_EQ(error, std::nullopt);
    for (int reg = 0; reg < 256; ++reg) {
      Rgb expected = reg == *c.reg ? c.expected
                                   : Rgb{before[reg * 3], before[reg * 3 + 1], before[reg * 3 + 2]};
      ASSERT_EQ(RegisterOf(screen, reg), expected) << "register " << reg;
    }
    // A successful call moves the write index just past the register it set; after register 255 it
    // wraps to 0.
    EXPECT_EQ(screen.DacWriteIndex(), (*c.reg + 1) % 256);
    EXPECT_EQ(screen.DacComponent(), 0);
  }
}

TEST_F(ScreenTest, SetPaletteAttributeWithColourMinusOneChangesNothing) {
  // One write moves the DAC on to green, so a call that touched the write position, even without
  // storing a colour, would be noticed. Unlike -2 in the table above, -1 is accepted.
  screen.WriteDacData(5);
  std::array<std::uint8_t, 768> before = screen.Memory().dacRegisters;
  screen.SetPaletteAttribute(2, -1);
  EXPECT_EQ(screen.Memory().dacRegisters, before);
  EXPECT_EQ(screen.DacWriteIndex(), 0);
  EXPECT_EQ(screen.DacComponent(), 1);
}

TEST_F(ScreenTest, WriteDacDataFillsEveryRegisterInOrderAndWrapsToRegisterZero) {
  // Given the index the mode set leaves, 768 writes of 0, 1, 2, ... (taken modulo 64 by the DAC)
  for (int i = 0; i < 768; ++i) {
    screen.WriteDacData(static_cast<std::uint8_t>(i % 256));
  }
  for (int reg = 0; reg < 256; ++reg) {
    int first = reg * 3;
    // The byte wraps at 256 before the DAC keeps six bits. Register 85 starts at write 255 and so
    // holds 63, 0, 1.
    ASSERT_EQ(RegisterOf(screen, reg),
              (Rgb{first % 256 % 64, (first + 1) % 256 % 64, (first + 2) % 256 % 64}))
        << "register " << reg;
  }
  // then the index has wrapped round, and the next write is the red of register 0.
  EXPECT_EQ(screen.DacWriteIndex(), 0);
  EXPECT_EQ(screen.DacComponent(), 0);
  screen.WriteDacData(33);
  // Green and blue keep the 1 and 2 of the first pass, because a single write replaces one
  // component only.
  EXPECT_EQ(RegisterOf(screen, 0), (Rgb{33, 1, 2}));
}

TEST_F(ScreenTest, WriteDacDataKeepsTheLowSixBits) {
  struct Case {
    std::uint8_t written;
    int stored;
  };
  // The high bits are dropped, not clamped: 64 becomes 0, and 100 becomes 100 - 64 = 36.
  const Case cases[] = {{0, 0}, {63, 63}, {64, 0}, {100, 36}, {128, 0}, {255, 63}};
  for (const Case& c : cases) {
    // Returns the write position to the red of register 0; without it the second case would land
    // in green.
    screen.SetGraphicsMode(run.machine);
    screen.WriteDacData(c.written);
    EXPECT_EQ(RegisterOf(screen, 0).red, c.stored) << "written " << int{c.written};
  }
}

}  // namespace
}  // namespace wander::graphics

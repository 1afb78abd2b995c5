// Tests of the window backend: key translation, picture layout, screenshots, and the backend
// itself run for real on the window library's dummy video driver.
#include "platform/sdl/sdl_platform.hpp"
#include "support/patterned_screen.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/png/png_image.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/sdl/sdl_screenshot.hpp"
#include "platform/sdl/sdl_video.hpp"
#include "support/temp_folder.hpp"
#include "support/window_parts.hpp"

namespace wander::platform {
namespace {

using sdl::KeyModifiers;
using sdl::ReservedKey;
using testing::TempFolder;

// Modifiers not named in the braces keep their defaults. Designated initialisers must follow the
// order in which KeyModifiers declares its members.
constexpr KeyModifiers Plain{};
constexpr KeyModifiers Shift{.shift = true};
constexpr KeyModifiers Ctrl{.ctrl = true};
constexpr KeyModifiers Alt{.alt = true};
constexpr KeyModifiers Caps{.capsLock = true};
constexpr KeyModifiers ShiftCaps{.shift = true, .capsLock = true};
constexpr KeyModifiers CtrlAlt{.ctrl = true, .alt = true};
constexpr KeyModifiers NumLock{.numLock = true};
constexpr KeyModifiers ShiftNumLock{.shift = true, .numLock = true};

// One key press and the keystroke it must give. The codes are plain ints so that -1 can mean no
// keystroke: 0 would not do, because it is the real character code of keys such as F1.
struct KeyCase {
  const char* name;
  SDL_Scancode key;
  KeyModifiers modifiers;
  int charCode;  // -1: no keystroke
  int scanCode;
};

// Checks TranslateKey on its own, without a window or events: a scancode and a set of modifiers go
// in, and a keystroke or nothing comes out.
TEST(SdlKeys, GiveThePcKeystrokesOfAUsLayout) {
  // Ctrl turns a letter into its place in the alphabet (a is 1, z is 26), and Alt leaves character
  // 0. Caps Lock affects letters alone and is undone by Shift. Alt with a digit adds 118 to its
  // scan code: 2 becomes 120 for the 1 key, 11 becomes 129 for the 0 key. On the number pad Shift
  // reverses Num Lock, so either one alone gives '8' and both together give character 0. The
  // arrows of their own block carry 224, while those of the pad carry 0.
  const KeyCase cases[] = {
      {"a", SDL_SCANCODE_A, Plain, 'a', 0x1E},
      {"Shift+a", SDL_SCANCODE_A, Shift, 'A', 0x1E},
      {"Caps Lock a", SDL_SCANCODE_A, Caps, 'A', 0x1E},
      {"Caps Lock Shift+a", SDL_SCANCODE_A, ShiftCaps, 'a', 0x1E},
      {"z", SDL_SCANCODE_Z, Plain, 'z', 0x2C},
      {"q", SDL_SCANCODE_Q, Plain, 'q', 0x10},
      {"Ctrl+a", SDL_SCANCODE_A, Ctrl, 1, 0x1E},
      {"Ctrl+z", SDL_SCANCODE_Z, Ctrl, 26, 0x2C},
      {"Alt+a", SDL_SCANCODE_A, Alt, 0, 0x1E},
      {"Ctrl+Alt+q: Alt wins", SDL_SCANCODE_Q, CtrlAlt, 0, 0x10},
      {"1", SDL_SCANCODE_1, Plain, '1', 2},
      {"Caps Lock 1", SDL_SCANCODE_1, Caps, '1', 2},
      {"Shift+1", SDL_SCANCODE_1, Shift, '!', 2},
      {"Shift+2", SDL_SCANCODE_2, Shift, '@', 3},
      {"0", SDL_SCANCODE_0, Plain, '0', 11},
      {"Ctrl+2", SDL_SCANCODE_2, Ctrl, 0, 3},
      {"Ctrl+6", SDL_SCANCODE_6, Ctrl, 30, 7},
      {"Alt+1", SDL_SCANCODE_1, Alt, 0, 120},
      {"Alt+0", SDL_SCANCODE_0, Alt, 0, 129},
      {"Shift+/", SDL_SCANCODE_SLASH, Shift, '?', 0x35},
      {"Shift+;", SDL_SCANCODE_SEMICOLON, Shift, ':', 0x27},
      {"Shift+`", SDL_SCANCODE_GRAVE, Shift, '~', 0x29},
      {"Enter", SDL_SCANCODE_RETURN, Plain, 13, 28},
      {"Ctrl+Enter", SDL_SCANCODE_RETURN, Ctrl, 10, 28},
      {"Esc", SDL_SCANCODE_ESCAPE, Plain, 27, 1},
      {"Backspace", SDL_SCANCODE_BACKSPACE, Plain, 8, 14},
      {"Tab", SDL_SCANCODE_TAB, Plain, 9, 15},
      {"Shift+Tab", SDL_SCANCODE_TAB, Shift, 0, 15},
      {"Space", SDL_SCANCODE_SPACE, Plain, 32, 57},
      {"Up", SDL_SCANCODE_UP, Plain, 224, 72},
      {"Down", SDL_SCANCODE_DOWN, Plain, 224, 80},
      {"Left", SDL_SCANCODE_LEFT, Plain, 224, 75},
      {"Right", SDL_SCANCODE_RIGHT, Plain, 224, 77},
      {"Shift+Up", SDL_SCANCODE_UP, Shift, 224, 72},
      {"Ctrl+Up", SDL_SCANCODE_UP, Ctrl, 224, 141},
      {"Ctrl+Down", SDL_SCANCODE_DOWN, Ctrl, 224, 145},
      {"Ctrl+Left", SDL_SCANCODE_LEFT, Ctrl, 224, 115},
      {"Ctrl+Right", SDL_SCANCODE_RIGHT, Ctrl, 224, 116},
      {"Alt+Up", SDL_SCANCODE_UP, Alt, 0, 152},
      {"pad 8, Num Lock off", SDL_SCANCODE_KP_8, Plain, 0, 72},
      {"pad 2, Num Lock off", SDL_SCANCODE_KP_2, Plain, 0, 80},
      {"pad 4, Num Lock off", SDL_SCANCODE_KP_4, Plain, 0, 75},
      {"pad 6, Num Lock off", SDL_SCANCODE_KP_6, Plain, 0, 77},
      {"pad 8, Num Lock on", SDL_SCANCODE_KP_8, NumLock, '8', 72},
      {"pad 8, Num Lock on, Shift", SDL_SCANCODE_KP_8, ShiftNumLock, 0, 72},
      {"pad 8, Num Lock off, Shift", SDL_SCANCODE_KP_8, Shift, '8', 72},
      {"pad 0, Num Lock on", SDL_SCANCODE_KP_0, NumLock, '0', 82},
      {"pad ., Num Lock on", SDL_SCANCODE_KP_PERIOD, NumLock, '.', 83},
      {"pad 7, Num Lock off", SDL_SCANCODE_KP_7, Plain, 0, 71},
      {"Ctrl+pad 4", SDL_SCANCODE_KP_4, Ctrl, 0, 115},
      {"pad Enter", SDL_SCANCODE_KP_ENTER, Plain, 13, 224},
      {"pad /", SDL_SCANCODE_KP_DIVIDE, Plain, '/', 224},
      {"pad -", SDL_SCANCODE_KP_MINUS, NumLock, '-', 74},
      {"F1", SDL_SCANCODE_F1, Plain, 0, 59},
      {"F10", SDL_SCANCODE_F10, Plain, 0, 68},
      {"Shift+F1", SDL_SCANCODE_F1, Shift, 0, 84},
      {"Ctrl+F1", SDL_SCANCODE_F1, Ctrl, 0, 94},
      {"Alt+F10", SDL_SCANCODE_F10, Alt, 0, 113},
      {"F11", SDL_SCANCODE_F11, Plain, 0, 133},
      {"F12", SDL_SCANCODE_F12, Plain, 0, 134},
      {"Alt+F12", SDL_SCANCODE_F12, Alt, 0, 140},
      {"Home", SDL_SCANCODE_HOME, Plain, 224, 71},
      {"End", SDL_SCANCODE_END, Plain, 224, 79},
      {"Page Up", SDL_SCANCODE_PAGEUP, Plain, 224, 73},
      {"Page Down", SDL_SCANCODE_PAGEDOWN, Plain, 224, 81},
      {"Insert", SDL_SCANCODE_INSERT, Plain, 224, 82},
      {"Delete", SDL_SCANCODE_DELETE, Plain, 224, 83},
      {"Left Shift alone", SDL_SCANCODE_LSHIFT, Shift, -1, 0},
      {"Caps Lock key", SDL_SCANCODE_CAPSLOCK, Plain, -1, 0},
      {"Ctrl+1", SDL_SCANCODE_1, Ctrl, -1, 0},
      {"Alt+pad 7", SDL_SCANCODE_KP_7, Alt, -1, 0},
      {"Pause", SDL_SCANCODE_PAUSE, Plain, -1, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Keystroke> keystroke = sdl::TranslateKey(c.key, c.modifiers);
    // Leaves this case before the checks below, which read a keystroke that must not exist here.
    if (c.charCode < 0) {
      EXPECT_FALSE(keystroke.has_value());
      continue;
    }
    ASSERT_TRUE(keystroke.has_value());
    EXPECT_EQ(keystroke->charCode, c.charCode);
    EXPECT_EQ(keystroke->scanCode, c.scanCode);
  }
}

// Shift and Alt are tried by their right-hand bits and Ctrl by its left-hand one, so looking at a
// single side of the keyboard for all three would not pass.
TEST(SdlKeys, ReadTheModifierBitsOfBothSides) {
  EXPECT_TRUE(sdl::ModifiersFromSdl(KMOD_RSHIFT).shift);
  EXPECT_TRUE(sdl::ModifiersFromSdl(KMOD_LCTRL).ctrl);
  EXPECT_TRUE(sdl::ModifiersFromSdl(KMOD_RALT).alt);
  EXPECT_TRUE(sdl::ModifiersFromSdl(KMOD_CAPS).capsLock);
  EXPECT_TRUE(sdl::ModifiersFromSdl(KMOD_NUM).numLock);
  KeyModifiers none = sdl::ModifiersFromSdl(KMOD_NONE);
  EXPECT_FALSE(none.shift || none.ctrl || none.alt || none.capsLock || none.numLock);
}

// Enter is reserved only together with Alt; alone or with Ctrl it must stay None, because the game
// receives those as characters 13 and 10. Print Screen is reserved with Alt as well as without,
// and Alt by itself reserves nothing, as the A key shows.
TEST(SdlKeys, KeepAltEnterAndPrintScreenForTheHost) {
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_RETURN, Alt), ReservedKey::ToggleFullscreen);
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_KP_ENTER, Alt), ReservedKey::ToggleFullscreen);
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_PRINTSCREEN, Plain), ReservedKey::Screenshot);
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_PRINTSCREEN, Alt), ReservedKey::Screenshot);
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_RETURN, Plain), ReservedKey::None);
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_RETURN, Ctrl), ReservedKey::None);
  EXPECT_EQ(sdl::ReservedKeyOf(SDL_SCANCODE_A, Alt), ReservedKey::None);
}

// An output size and the layout it must give. The braces of the expected layout are filled in the
// order x, y, width, height, prescaleX, prescaleY. With squarePixels the picture's unit is 320 x
// 200, otherwise 320 x 240.
struct LayoutCase {
  int outputWidth;
  int outputHeight;
  bool squarePixels;
  sdl::PictureLayout expected;
};

// The multiple is the smaller of the two whole quotients, and the rest is split evenly into bars.
// For 1920 x 1080 that is min(6, 4) = 4, so 1280 x 960 at (320, 60). The row prescale is the
// height over 200 rounded up: 960 / 200 = 4.8 gives 5. Below one multiple the shape alone counts:
// 300 x 200 allows a width of 200 * 4 / 3 = 266, placed at (300 - 266) / 2 = 17.
TEST(SdlVideo, LaysThePictureOutAtTheLargestWholeMultiple) {
  const LayoutCase cases[] = {
      // Exactly twice 320 x 240: columns doubled, rows first tripled then fitted to 480.
      {640, 480, false, {0, 0, 640, 480, 2, 3}},
      // Five times: 200 rows become exactly 1200, six to a row, nothing left to filter.
      {1600, 1200, false, {0, 0, 1600, 1200, 5, 6}},
      // A wide desktop: four times, black bars left and right and a little above and below.
      {1920, 1080, false, {320, 60, 1280, 960, 4, 5}},
      {2560, 1600, false, {320, 80, 1920, 1440, 6, 8}},
      // Square pixels: whole multiples of 320 x 200, no filtering at all.
      {800, 600, true, {80, 100, 640, 400, 2, 2}},
      {320, 200, true, {0, 0, 320, 200, 1, 1}},
      // Smaller than one multiple: the largest picture of the same shape.
      {300, 200, false, {17, 0, 266, 200, 1, 1}},
      {200, 400, false, {0, 125, 200, 150, 1, 1}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.outputWidth) + "x" + std::to_string(c.outputHeight) +
                 (c.squarePixels ? " square" : ""));
    sdl::PictureLayout layout = sdl::LayoutPicture(c.outputWidth, c.outputHeight, c.squarePixels);
    EXPECT_EQ(layout.x, c.expected.x);
    EXPECT_EQ(layout.y, c.expected.y);
    EXPECT_EQ(layout.width, c.expected.width);
    EXPECT_EQ(layout.height, c.expected.height);
    EXPECT_EQ(layout.prescaleX, c.expected.prescaleX);
    EXPECT_EQ(layout.prescaleY, c.expected.prescaleY);
  }
}

// A first argument of 0 asks for a scale to be worked out from four fifths of the desktop. For
// 1920 x 1080 these are 1536 x 864, and min(1536 / 320, 864 / 240) in whole numbers is min(4, 3) =
// 3. A given 3 is kept on 1024 x 768 although its 720 rows exceed the 614 that this rule would
// allow.
TEST(SdlVideo, StartsAtAMultipleThatFitsTheDesktop) {
  EXPECT_EQ(sdl::StartingScale(0, 1920, 1080, false), 3);  // 960 x 720 within 1536 x 864
  EXPECT_EQ(sdl::StartingScale(0, 1024, 768, false), 2);
  EXPECT_EQ(sdl::StartingScale(0, 1024, 768, true), 2);   // width limits: 819 / 320
  EXPECT_EQ(sdl::StartingScale(0, 3840, 2160, true), 8);  // 2560 x 1600 within 3072 x 1728
  EXPECT_EQ(sdl::StartingScale(0, 320, 240, false), 1);   // never less than one
  EXPECT_EQ(sdl::StartingScale(3, 1024, 768, false), 3);  // a given scale is taken as it is
}

using testing::PatternedScreen;

// Compares a picture read from a file with the screen it was taken from. A failed ASSERT here
// leaves only this function and not the calling test, so the tests call it as their last step.
void ExpectPictureOf(const IndexedImage& image, const VideoMemory& memory) {
  ASSERT_EQ(image.width, ScreenWidth);
  ASSERT_EQ(image.height, ScreenHeight);
  // With both ends given, std::equal also fails when the lengths differ.
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), memory.frameBuffer.begin(),
                         memory.frameBuffer.end()));
  ASSERT_EQ(image.paletteRgb.size(), 768u);
  for (std::size_t i = 0; i < 768; ++i) {
    ASSERT_EQ(image.paletteRgb[i], DacTo8Bit(memory.dacRegisters[i])) << "component " << i;
  }
}

// Three calls share one stamp, as screenshots within the same second would. The first name has no
// number and the next ones count from 2.
TEST(SdlScreenshot, NeverOverwritesAndNumbersTheNextOne) {
  TempFolder folder;
  VideoMemory first = PatternedScreen();
  VideoMemory second;
  // A picture unlike the first, so that the comparison at the end would notice if a later call had
  // written over the first file.
  second.frameBuffer.fill(9);

  auto firstFile = sdl::WriteScreenshot(first, folder.Path(), "20240131-235959");
  auto secondFile = sdl::WriteScreenshot(second, folder.Path(), "20240131-235959");
  // Occupies number 3 with a file the backend did not write. The next screenshot must step over it
  // to 4 and leave its content alone.
  folder.Write("wander-20240131-235959-3.png", "someone else's");
  auto fourthFile = sdl::WriteScreenshot(second, folder.Path(), "20240131-235959");

  ASSERT_TRUE(firstFile && secondFile && fourthFile);
  EXPECT_EQ(firstFile->filename(), "wander-20240131-235959.png");
  EXPECT_EQ(secondFile->filename(), "wander-20240131-235959-2.png");
  EXPECT_EQ(fourthFile->filename(), "wander-20240131-235959-4.png");
  EXPECT_EQ(folder.Read("wander-20240131-235959-3.png"), "someone else's");
  auto image = ReadIndexedPng(*firstFile);
  ASSERT_TRUE(image) << image.error();
  ExpectPictureOf(*image, first);
}

// The folder does not exist and must not be quietly replaced by another place; the message has to
// contain the path so that the player can see which folder failed.
TEST(SdlScreenshot, ReportsAFolderThatCannotBeWritten) {
  TempFolder folder;
  auto file = sdl::WriteScreenshot(VideoMemory{}, folder.Path() / "missing", "20240101-000000");
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().find("missing"), std::string::npos) << file.error();
}

TEST(SdlScreenshot, StampIsDateAndTime) {
  std::string stamp = sdl::ScreenshotStamp();
  // Eight digits of date, a hyphen and six digits of time make 15 characters, which puts the
  // hyphen at index 8. The size is asserted first because the lines below index into the string.
  ASSERT_EQ(stamp.size(), 15u) << stamp;
  EXPECT_EQ(stamp[8], '-');
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    if (i != 8) {
      EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
    }
  }
}

// The backend on the dummy video driver, which keeps the window's picture in memory.
class SdlPlatformTest : public ::testing::Test {
 protected:
  // The final 0 keeps a driver that the environment already names, so the tests can also be run on
  // another one. It also means that a test which changes the variable must put it back or unset
  // it.
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 0); }

  // The scale is fixed at 2, so the window measures 640 x 480, or 640 x 400 with square pixels,
  // whatever the desktop. Screenshots go to the test's own folder. The tests must call
  // EnterGraphicsMode themselves.
  std::unique_ptr<SdlPlatform> MakePlatform(std::vector<Keystroke> scriptedKeys = {},
                                            bool squarePixels = false) {
    WindowOptions window;
    window.scale = 2;
    window.squarePixels = squarePixels;
    window.screenshotFolder = folder_.Path();
    return std::make_unique<SdlPlatform>(parts_.With(std::move(scriptedKeys)), window);
  }

  // Queues a key press as if it came from the keyboard. The modifiers travel inside the event, so
  // no modifier key has to be pressed first. The queue belongs to SDL, which is why the tests push
  // only after EnterGraphicsMode has succeeded.
  static void PushKey(SDL_Scancode key, std::uint16_t modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  static void PushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // The backend's one window; its ids are not known to the test, so they are looked up.
  static SDL_Window* TheWindow() {
    // SDL numbers its windows from 1 and keeps 0 for no window. Getting nullptr from the whole
    // search is also how a test sees that the window has been closed.
    for (Uint32 id = 1; id < 1000; ++id) {
      if (SDL_Window* window = SDL_GetWindowFromID(id)) {
        return window;
      }
    }
    return nullptr;
  }

  // The colour the window shows at (x, y) of its surface, as 0xRRGGBB.
  static std::uint32_t WindowPixel(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(TheWindow());
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded by hand
    // and black is returned.
    if (surface == nullptr || x >= surface->w || y >= surface->h) {
      ADD_FAILURE() << "no window surface, or (" << x << ", " << y << ") outside it";
      return 0;
    }
    SDL_LockSurface(surface);
    // Rows are pitch bytes apart, which can be more than the width times the bytes per pixel.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    std::uint32_t value = 0;
    // Copying the bytes avoids reading through a pointer that may not be aligned for a 32-bit
    // value. The surface's format then tells which bits are which colour.
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, sizeof value);
    SDL_UnlockSurface(surface);
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    SDL_GetRGB(value, surface->format, &red, &green, &blue);
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
  }

  TempFolder folder_;
  // Must stay below folder_: members are built in the order of their declaration, and this one
  // needs the folder's path.
  testing::WindowTestParts parts_{folder_.Path()};
};

// Four quadrants of attributes 1 to 4.
VideoMemory QuadrantScreen() {
  VideoMemory memory;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // The right half adds 1 and the lower half adds 2: (0, 0) gets 1, (160, 0) gets 2, (0, 100)
      // gets 3 and (160, 100) gets 4.
      memory.frameBuffer[y * ScreenWidth + x] =
          static_cast<std::uint8_t>(1 + (x < 160 ? 0 : 1) + (y < 100 ? 0 : 2));
    }
  }
  // Red, green, blue and a mixed colour for attributes 1 to 4. The mixed one tells the three
  // components apart: 21, 42, 63 widen to 55, AA, FF in hexadecimal.
  const std::uint8_t dac[] = {63, 0, 0, 0, 63, 0, 0, 0, 63, 21, 42, 63};
  // Each attribute has three registers, so attribute 1 starts at index 3 and attribute 0 is left
  // as it was.
  std::copy(std::begin(dac), std::end(dac), memory.dacRegisters.begin() + 3);
  return memory;
}

// Follows one window from opening to closing. The screen is handed over once, in
// EnterGraphicsMode, and every later change to it must show at the next wait without another call.
TEST_F(SdlPlatformTest, OpensAWindowAndShowsTheScreenAt4By3) {
  auto platform = MakePlatform();
  VideoMemory memory = QuadrantScreen();
  EXPECT_FALSE(platform->DisplayShowsConsole());

  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  ASSERT_NE(TheWindow(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(TheWindow()), "Wander");
  EXPECT_TRUE(platform->DisplayShowsConsole());
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(TheWindow(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  // Given a key already waiting, when the game waits, the screen is shown first.
  PushKey(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(platform->WaitForKeystroke());
  // These four points are the middles of the quadrants, away from the edges where scaling could
  // mix two colours. The edges are looked at separately below.
  EXPECT_EQ(WindowPixel(160, 120), 0xFF0000u);
  EXPECT_EQ(WindowPixel(480, 120), 0x00FF00u);
  EXPECT_EQ(WindowPixel(160, 360), 0x0000FFu);
  EXPECT_EQ(WindowPixel(480, 360), 0x55AAFFu);
  // Columns 159 and 160 meet sharply at 319 | 320; rows 99 and 100 at 239 | 240.
  EXPECT_EQ(WindowPixel(319, 120), 0xFF0000u);
  EXPECT_EQ(WindowPixel(320, 120), 0x00FF00u);
  EXPECT_EQ(WindowPixel(160, 239), 0xFF0000u);
  EXPECT_EQ(WindowPixel(160, 240), 0x0000FFu);

  // A palette change alone shows on every pixel of that attribute at the next wait.
  memory.dacRegisters[3] = 10;
  memory.dacRegisters[4] = 20;
  memory.dacRegisters[5] = 30;
  PushKey(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(platform->WaitForKeystroke());
  // The new registers 10, 20, 30 widen to 40, 81, 121, which is 28, 51, 79 in hexadecimal. The
  // frame buffer has not changed, so a backend that looked for changed pixels only would still
  // show red.
  EXPECT_EQ(WindowPixel(0, 0), 0x285179u);
  EXPECT_EQ(WindowPixel(319, 239), 0x285179u);

  platform->LeaveGraphicsMode();
  // The window itself must be gone, not merely hidden, since a hidden one would still be found by
  // its id.
  EXPECT_EQ(TheWindow(), nullptr);
  EXPECT_FALSE(platform->DisplayShowsConsole());
}

// At scale 2 with square pixels each game pixel covers 2 x 2, so row 99 ends at 199 and row 100
// begins at 200, with no blended line between them.
TEST_F(SdlPlatformTest, ShowsSquarePixelsWhenAsked) {
  auto platform = MakePlatform({}, true);
  VideoMemory memory = QuadrantScreen();
  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(TheWindow(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  PushKey(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(platform->WaitForKeystroke());
  EXPECT_EQ(WindowPixel(160, 199), 0xFF0000u);
  EXPECT_EQ(WindowPixel(160, 200), 0x0000FFu);
}

// Both window keys are queued before anything is taken, yet the scripted Esc must come out ahead
// of them. The Shift of the last key is read from its event and turns a into A.
TEST_F(SdlPlatformTest, DeliversScriptedKeysFirstThenTheWindowsKeys) {
  auto platform = MakePlatform({Keystroke{27, 1}});
  VideoMemory memory;
  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  PushKey(SDL_SCANCODE_RIGHT);
  PushKey(SDL_SCANCODE_A, KMOD_LSHIFT);

  std::vector<std::pair<int, int>> taken;
  // Runs until TakeKeystroke has nothing left, which shows that it returns at once instead of
  // waiting, and that no extra key follows the three.
  while (auto keystroke = platform->TakeKeystroke()) {
    taken.emplace_back(keystroke->charCode, keystroke->scanCode);
  }

  std::vector<std::pair<int, int>> expected{{27, 1}, {224, 77}, {'A', 0x1E}};
  EXPECT_EQ(taken, expected);
}

// Host keys are acted on while TakeKeystroke goes through the events, so the test has to ask for a
// key before it can see their effect.
TEST_F(SdlPlatformTest, KeepsHostKeysFromTheGameAndWritesTheScreenshot) {
  auto platform = MakePlatform();
  VideoMemory memory = PatternedScreen();
  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_FALSE(platform->TakeKeystroke().has_value());
  // The bit is also part of SDL's desktop full-screen flag, so either kind of full screen passes.
  // The second Alt+Enter must clear it again.
  EXPECT_NE(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
  PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_FALSE(platform->TakeKeystroke().has_value());
  EXPECT_EQ(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
  PushKey(SDL_SCANCODE_PRINTSCREEN);
  PushKey(SDL_SCANCODE_ESCAPE);

  ::testing::internal::CaptureStderr();
  // One call has to get past Print Screen, writing the file on the way, and return the Esc queued
  // behind it. The error output is captured around both calls because the file's path is announced
  // there.
  std::optional<Keystroke> first = platform->TakeKeystroke();
  std::optional<Keystroke> second = platform->TakeKeystroke();
  std::string said = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->charCode, 27);
  EXPECT_EQ(first->scanCode, 1);
  EXPECT_FALSE(second.has_value());
  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    shots.push_back(entry.path());
  }
  ASSERT_EQ(shots.size(), 1u);
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // name begins with the prefix.
  EXPECT_EQ(shots[0].filename().string().rfind("wander-", 0), 0u);
  EXPECT_EQ(shots[0].extension(), ".png");
  EXPECT_NE(said.find(shots[0].string()), std::string::npos) << said;
  auto image = ReadIndexedPng(shots[0]);
  ASSERT_TRUE(image) << image.error();
  ExpectPictureOf(*image, memory);
}

// Closing the window is the one way a wait ends without a key. The false result lets the caller
// tell it from a key press, and no keystroke is made up for it.
TEST_F(SdlPlatformTest, WaitEndsFalseWhenTheWindowIsClosed) {
  auto platform = MakePlatform();
  VideoMemory memory;
  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  PushQuit();
  EXPECT_FALSE(platform->WaitForKeystroke());
  EXPECT_FALSE(platform->TakeKeystroke().has_value());
}

// No event is pushed, so a wait that looked only at the window would never return here.
TEST_F(SdlPlatformTest, WaitWithAScriptedKeyLeftReturnsAtOnce) {
  auto platform = MakePlatform({Keystroke{13, 28}});
  VideoMemory memory;
  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  EXPECT_TRUE(platform->WaitForKeystroke());
}

TEST_F(SdlPlatformTest, PromptDropsTypedAndScriptedKeysAndEndsWithTheWindow) {
  // Given keys typed before the prompt and a script not used up, when the window is closed
  // during the prompt, the prompt returns and none of those keys reaches the game.
  auto platform = MakePlatform({Keystroke{13, 28}});
  VideoMemory memory;
  ASSERT_TRUE(platform->EnterGraphicsMode(memory));
  PushKey(SDL_SCANCODE_A);
  PushKey(SDL_SCANCODE_B);
  // Ends the prompt: the keys before it are to be dropped, and nobody is there to press another
  // one.
  PushQuit();

  platform->WaitForAnyKey();

  EXPECT_FALSE(platform->TakeKeystroke().has_value());
}

TEST_F(SdlPlatformTest, ATimedScriptWaitsForEachKeyAndTheFirstKeyOfThePlayerEndsIt) {
  // Given a recording's keys, the first at once and the second an hour later,
  WindowParts parts = parts_.With({Keystroke{0, 72}, Keystroke{0, 80}});
  // Holds one time in milliseconds for each scripted key, matched by position; 3,600,000 is one
  // hour, far longer than the test runs. MakePlatform sets no times, so the parts are put together
  // here.
  parts.scriptedKeyTimesMs = {0, 3600000};
  WindowOptions window;
  window.screenshotFolder = folder_.Path();
  SdlPlatform platform(std::move(parts), window);
  VideoMemory memory;
  ASSERT_TRUE(platform.EnterGraphicsMode(memory));

  // the first comes and the second is not there yet,
  auto first = platform.TakeKeystroke();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->scanCode, 72);
  EXPECT_FALSE(platform.TakeKeystroke().has_value());
  // and once the player presses a key, that key comes and the script is over.
  PushKey(SDL_SCANCODE_A);
  // The player's key must end this wait although the script still holds a key that is not due.
  ASSERT_TRUE(platform.WaitForKeystroke());
  auto own = platform.TakeKeystroke();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->charCode, 'a');
  EXPECT_FALSE(platform.TakeKeystroke().has_value());
}

TEST_F(SdlPlatformTest, NoticesAreDrawnOverTheShownPictureAndNeverOnTheGamesScreen) {
  // Given a window whose notices are recorded as they are drawn,
  std::vector<std::vector<std::string>> drawn;
  WindowOptions window;
  window.screenshotFolder = folder_.Path();
  // The list is captured by reference and declared before the platform, so it outlives the
  // callback. Filling the picture with 7 leaves a mark: if the callback were given the game's own
  // screen, the comparison at the end would fail.
  window.drawNotices = [&drawn](VideoMemory& picture, const std::vector<std::string>& lines) {
    drawn.push_back(lines);
    picture.frameBuffer.fill(7);
  };
  SdlPlatform platform(parts_.With({}), window);
  VideoMemory memory = PatternedScreen();
  const VideoMemory before = memory;
  ASSERT_TRUE(platform.EnterGraphicsMode(memory));

  // the hint to press a key shows until the first key, and full screen switched says so,
  PushKey(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(platform.WaitForKeystroke());
  // Taking the key is what counts as the first key press and retires the hint, so the later notice
  // can stand alone.
  ASSERT_TRUE(platform.TakeKeystroke().has_value());
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), std::vector<std::string>{"Press an arrow key"});
  PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  PushKey(SDL_SCANCODE_SPACE);
  ASSERT_TRUE(platform.WaitForKeystroke());
  // The whole list is compared, so the hint must no longer be shown beside the new line.
  EXPECT_EQ(drawn.back(), std::vector<std::string>{"Full screen: Alt+Enter for a window"});
  // while the game's own screen is never drawn on.
  EXPECT_EQ(memory.frameBuffer, before.frameBuffer);
}

// Graphics mode is never entered, so the prompt has only standard input to turn to. That is
// replaced by /dev/null for the call, because a terminal there could keep the test waiting for a
// key.
TEST_F(SdlPlatformTest, PromptWithoutAWindowReturnsWhenInputIsNoTerminal) {
  auto platform = MakePlatform({Keystroke{13, 28}});
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  dup2(null, STDIN_FILENO);
  close(null);

  platform->WaitForAnyKey();

  // Puts the real standard input back before any check can end the test, since the descriptor is
  // shared by the whole process.
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_FALSE(platform->TakeKeystroke().has_value());
}

TEST_F(SdlPlatformTest, WithoutADisplaySaysWhyOnOneLine) {
  // Here the final 1 is needed, because SetUp has already named a driver. The value must be in
  // place before EnterGraphicsMode tries to open the window.
  setenv("SDL_VIDEODRIVER", "nonexistent", 1);
  auto platform = MakePlatform();
  VideoMemory memory;

  ::testing::internal::CaptureStderr();
  bool opened = platform->EnterGraphicsMode(memory);
  std::string said = ::testing::internal::GetCapturedStderr();
  // Restored before the checks, as a failed ASSERT would leave the test early and SetUp does not
  // replace a value that is already set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);

  EXPECT_FALSE(opened);
  EXPECT_FALSE(platform->DisplayShowsConsole());
  ASSERT_FALSE(said.empty());
  // The first line break is also the last character, so the message is a single finished line. The
  // check for an empty message comes first because size() - 1 would wrap around.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_NE(said.find("cannot open a window"), std::string::npos) << said;
  EXPECT_NE(said.find("nonexistent"), std::string::npos) << said;  // the host's reason
  EXPECT_NE(said.find("--headless"), std::string::npos) << said;
}

TEST_F(SdlPlatformTest, WithoutADisplayNeverSettlesForAWindowThatShowsNothing) {
  // Given no driver named and no display to be found, the library's offscreen and dummy
  // drivers would open a window nobody sees; the backend must refuse instead.
  unsetenv("SDL_VIDEODRIVER");
  // Both variables go, since either one could lead SDL to a real display. A later SetUp names the
  // dummy driver again because the variable is then unset.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto platform = MakePlatform();
  VideoMemory memory;

  ::testing::internal::CaptureStderr();
  bool opened = platform->EnterGraphicsMode(memory);
  std::string said = ::testing::internal::GetCapturedStderr();

  // Either outcome may be right, depending on the host: a window on a real display, or a refusal
  // that gives its reason. Only a window on a driver that shows nothing is wrong.
  if (opened) {
    // A host whose console itself is a display (direct rendering) may open one for real.
    EXPECT_STRNE(SDL_GetCurrentVideoDriver(), "offscreen");
    EXPECT_STRNE(SDL_GetCurrentVideoDriver(), "dummy");
    return;
  }
  EXPECT_NE(said.find("cannot open a window"), std::string::npos) << said;
  EXPECT_NE(said.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << said;
}

}  // namespace
}  // namespace wander::platform

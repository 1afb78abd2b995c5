// The window's notices: bands of the console's letters at the foot of a copy of the picture.
#include <gtest/gtest.h>

#include "app/notices.hpp"

namespace wander::app {
namespace {

TEST(Notices, ABandPerLineAtTheFootInTheDarkestAndBrightestColours) {
  platform::VideoMemory picture;
  picture.frameBuffer.fill(5);
  picture.dacRegisters.fill(30);
  for (int c = 0; c < 3; ++c) {
    picture.dacRegisters[9 * 3 + c] = 0;     // the darkest
    picture.dacRegisters[200 * 3 + c] = 63;  // the brightest
  }
  DrawNotices(picture, {"Hi",
                        "Saved wander-20260101-000000.png, a name too long to fit on the "
                        "screen's one line"});
  auto at = [&](int x, int y) { return picture.frameBuffer[y * platform::ScreenWidth + x]; };
  // Above the two bands the picture is as it was; the bands start 24 rows from the foot.
  EXPECT_EQ(at(0, platform::ScreenHeight - 25), 5);
  EXPECT_EQ(at(0, platform::ScreenHeight - 24), 9);
  // The first band is as wide as its two letters, which are drawn in the brightest colour.
  EXPECT_EQ(at(19, platform::ScreenHeight - 20), 9);
  EXPECT_EQ(at(20, platform::ScreenHeight - 20), 5);
  int lit = 0;
  for (int y = platform::ScreenHeight - 24; y < platform::ScreenHeight - 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      lit += at(x, y) == 200;
    }
  }
  EXPECT_GT(lit, 10);
  // The long line is clipped to the screen.
  EXPECT_EQ(at(platform::ScreenWidth - 1, platform::ScreenHeight - 6), 9);
}

}  // namespace
}  // namespace wander::app

// Tests of what the preview shows: the overlay of blocking cells and portals, and the failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pictures/render.hpp"
#include "preview/preview_frame.hpp"
#include "support/game_run.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools::preview {
namespace {

namespace fs = std::filesystem;

std::uint8_t At(const platform::VideoMemory& screen, int x, int y) {
  return screen.frameBuffer[static_cast<std::size_t>(y * platform::ScreenWidth + x)];
}

// The colour of an attribute, 6-bit components.
std::array<int, 3> Colour(const platform::VideoMemory& screen, std::uint8_t attribute) {
  return {screen.dacRegisters[attribute * 3u], screen.dacRegisters[attribute * 3u + 1],
          screen.dacRegisters[attribute * 3u + 2]};
}

TEST(PreviewFrame, WithoutTheOverlayItIsWhatRenderDraws) {
  PreviewFrame frame = ComposeFrame(testing::BundledDriveC(), {"lake", 20, false});
  ASSERT_FALSE(frame.failed);
  platform::VideoMemory render = RenderMap(testing::BundledDriveC(), "lake", 20, std::nullopt);
  EXPECT_EQ(frame.screen.frameBuffer, render.frameBuffer);
  EXPECT_EQ(frame.screen.dacRegisters, render.dacRegisters);
}

TEST(PreviewFrame, TheOverlayFramesBlockingCellsInRedAndPortalsInYellow) {
  // Given grass: row 0, column 0 is a tree (blocking); row 4, column 15 the house door, a
  // portal; row 6, columns 20 lie off the grid, portals to the lake, drawn as a bar on the edge.
  PreviewFrame frame = ComposeFrame(testing::BundledDriveC(), {"grass", 12, true});
  ASSERT_FALSE(frame.failed);
  auto red = Colour(frame.screen, At(frame.screen, 1, 1));
  EXPECT_GT(red[0], 40);
  EXPECT_LT(red[1], 20);
  auto yellow = Colour(frame.screen, At(frame.screen, 15 * 16, 4 * 16));
  EXPECT_GT(yellow[0], 40);
  EXPECT_GT(yellow[1], 40);
  EXPECT_LT(yellow[2], 30);
  EXPECT_EQ(At(frame.screen, 319, 6 * 16 + 8), At(frame.screen, 15 * 16, 4 * 16));
}

TEST(PreviewFrame, AFailingWorldShowsTheGamesMessageAndCheckWithFileAndLine) {
  testing::TempFolder drive;
  testing::CopyDrive(testing::BundledDriveC(), drive.Path());
  fs::path map = drive.Path() / "gd" / "wander" / "maps" / "grass.map";
  std::ofstream(map, std::ios::binary | std::ios::trunc) << "1\r\n2\r\n";
  PreviewFrame frame = ComposeFrame(drive.Path(), {"grass", 12, false});
  ASSERT_TRUE(frame.failed);
  ASSERT_GE(frame.failure.size(), 2u);
  EXPECT_NE(frame.failure[0].find("Input past end of file"), std::string::npos) << frame.failure[0];
  EXPECT_NE(frame.failure[1].find("maps/grass.map"), std::string::npos) << frame.failure[1];
  int lit = 0;
  for (std::uint8_t pixel : frame.screen.frameBuffer) {
    lit += pixel != 0;
  }
  EXPECT_GT(lit, 200) << "the failure is written on the screen";
}

}  // namespace
}  // namespace wander::tools::preview

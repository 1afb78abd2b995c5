// Tests of wander-tools render, world and tiles: the pictures match what the game itself draws.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/lighting.hpp"
#include "graphics/palette_file.hpp"
#include "pictures/world_graph.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "platform/png/png_image.hpp"
#include "runtime/shell.hpp"
#include "session/game_instance.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"
#include "world/map_file.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;

platform::IndexedImage ReadPng(const fs::path& file) {
  auto image = platform::ReadIndexedPng(file);
  if (!image) {
    throw std::runtime_error(image.error());
  }
  return *image;
}

testing::ProcessResult Render(const fs::path& driveC, const std::string& map,
                              const fs::path& output, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments{
      WANDER_TOOLS_BINARY, "render", map, "--drive-c", driveC.string(), "-o", output.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunProgram(arguments);
}

class RenderAtHour : public ::testing::TestWithParam<int> {};

TEST_P(RenderAtHour, StartMapMatchesTheGamesHeadlessScreenshot) {
  // Given the game's own screenshot of a run with no keys: the start map, no hero.
  testing::TempFolder folder;
  testing::CopyDrive(testing::BundledDriveC(), folder.Path() / "drive");
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:00:00.00", GetParam());
  testing::ProcessResult game =
      RunProgram({WANDER_BINARY, "--headless", "--drive-c", (folder.Path() / "drive").string(),
                  "--clock", clock, "--screenshot", (folder.Path() / "game.png").string()});
  ASSERT_EQ(game.exitStatus, 0) << game.output << game.errors;
  // When the tool renders grass at the same hour, then pixels and palette are the same.
  testing::ProcessResult tool =
      Render(testing::BundledDriveC(), "grass", folder.Path() / "tool.png",
             {"--hour", std::to_string(GetParam())});
  ASSERT_EQ(tool.exitStatus, 0) << tool.errors;
  platform::IndexedImage expected = ReadPng(folder.Path() / "game.png");
  platform::IndexedImage actual = ReadPng(folder.Path() / "tool.png");
  EXPECT_EQ(actual.width, 320);
  EXPECT_EQ(actual.height, 200);
  EXPECT_TRUE(actual.pixels == expected.pixels);
  EXPECT_TRUE(actual.paletteRgb == expected.paletteRgb);
}

INSTANTIATE_TEST_SUITE_P(Hours, RenderAtHour, ::testing::Values(7, 12, 22));

// The screen after the game's own start-up steps and LoadMap of one map, in this process.
platform::VideoMemory GameDrawsMap(const fs::path& driveC, const std::string& map) {
  platform::HostDriveFiles drive(driveC);
  platform::DiscardedOutput output;
  platform::HeadlessPlatform host(drive, output);
  session::GameInstance instance(host);
  runtime::Machine& machine = instance.Machine();
  graphics::Screen& screen = instance.Screen();
  runtime::RunShellCommand(machine, "cd c:\\gd\\Wander");
  world::LoadTileCatalogue(instance.Game());
  screen.SetGraphicsMode(machine);
  graphics::LoadPalette(machine, screen);
  game::Lighting(instance.Game());
  runtime::Text name = map;
  world::LoadMap(instance.Game(), name);
  return screen.Memory();
}

TEST(Render, EveryBundledMapMatchesTheGamesOwnDrawing) {
  testing::TempFolder folder;
  fs::path drive = folder.Path() / "drive";
  testing::CopyDrive(testing::BundledDriveC(), drive);
  int maps = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(drive / "gd/wander/maps")) {
    std::string map = entry.path().stem().string();
    SCOPED_TRACE(map);
    platform::IndexedImage expected = platform::ScreenImage(GameDrawsMap(drive, map));
    testing::ProcessResult tool = Render(testing::BundledDriveC(), map, folder.Path() / "map.png");
    ASSERT_EQ(tool.exitStatus, 0) << tool.errors;
    platform::IndexedImage actual = ReadPng(folder.Path() / "map.png");
    EXPECT_TRUE(actual.pixels == expected.pixels);
    EXPECT_TRUE(actual.paletteRgb == expected.paletteRgb);
    ++maps;
  }
  EXPECT_EQ(maps, 7);
}

TEST(Render, ScalesByWholeMultiplesAndDrawsTheHero) {
  // Given a world of one tile (attribute 9) whose sprites are one attribute per facing.
  testing::FixtureWorld world;
  world.AddTile("grass", 9);
  world.WriteMap("grass", 1);
  world.WritePortals("//grass\n\\\\\n");
  testing::TempFolder out;
  testing::ProcessResult tool = Render(world.DriveC(), "grass", out.Path() / "hero.png",
                                       {"--hero", "3,4,left", "--scale", "2"});
  ASSERT_EQ(tool.exitStatus, 0) << tool.errors;
  platform::IndexedImage image = ReadPng(out.Path() / "hero.png");
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * 640 + x)]; };
  // The hero's cell is row 3, column 4: pixels 128..159 across, 96..127 down at scale 2.
  EXPECT_EQ(at(128, 96), testing::FixtureWorld::SpriteAttribute[4]);
  EXPECT_EQ(at(159, 127), testing::FixtureWorld::SpriteAttribute[4]);
  EXPECT_EQ(at(127, 96), 9);
  EXPECT_EQ(at(160, 128), 9);
  // Below the map the screen stays attribute 0.
  EXPECT_EQ(at(0, 399), 0);
}

TEST(Render, AMapTheGameCannotDrawEndsWithTheGamesReport) {
  testing::TempFolder out;
  testing::ProcessResult tool = Render(testing::BundledDriveC(), "nosuch", out.Path() / "x.png");
  EXPECT_EQ(tool.exitStatus, 1);
  EXPECT_NE(tool.errors.find("File not found in module GAME     at address 0220:0010"),
            std::string::npos)
      << tool.errors;
  EXPECT_FALSE(fs::exists(out.Path() / "x.png"));
}

TEST(Render, BadHeroOptionIsRefused) {
  testing::TempFolder out;
  for (const char* hero : {"3,4", "12,0,up", "0,20,up", "1,1,north", "a,b,up"}) {
    SCOPED_TRACE(hero);
    testing::ProcessResult tool =
        Render(testing::BundledDriveC(), "grass", out.Path() / "x.png", {"--hero", hero});
    EXPECT_EQ(tool.exitStatus, 2);
  }
}

TEST(WorldPicture, ShowsEveryMapOfTheBundledWorldAndItsGraph) {
  testing::TempFolder out;
  testing::ProcessResult tool = RunProgram(
      {WANDER_TOOLS_BINARY, "world", "--drive-c", testing::BundledDriveC().string(), "-o",
       (out.Path() / "world.png").string(), "--dot", (out.Path() / "world.dot").string()});
  ASSERT_EQ(tool.exitStatus, 0) << tool.errors;
  EXPECT_EQ(tool.output.substr(0, tool.output.find('\n')),
            "maps: grass woods house lake cave isle hill");
  EXPECT_NE(tool.output.find("grass -> woods [NOSTAY] at (-1,7) (-1,8) (-1,9) (-1,10) (-1,11)"),
            std::string::npos);
  EXPECT_NE(tool.output.find("house -> grass [STAYX-7] at (12,15)"), std::string::npos);
  std::string dot = out.Read("world.dot");
  EXPECT_TRUE(dot.starts_with("digraph world {"));
  EXPECT_NE(dot.find("\"grass\" -> \"woods\" [label=\"NOSTAY x5\""), std::string::npos);
  EXPECT_TRUE(fs::file_size(out.Path() / "world.png") > 0);
}

TEST(Help, EverySubcommandHasHelp) {
  const std::vector<std::vector<std::string>> commands = {{"check"},
                                                          {"render"},
                                                          {"world"},
                                                          {"tiles"},
                                                          {"grh", "to-png"},
                                                          {"grh", "from-png"},
                                                          {"palette", "to-png"},
                                                          {"palette", "to-gpl"},
                                                          {"palette", "from-png"},
                                                          {"palette", "from-gpl"},
                                                          {"build"},
                                                          {"import"},
                                                          {"new"},
                                                          {"restamp"}};
  for (const auto& command : commands) {
    std::vector<std::string> arguments{WANDER_TOOLS_BINARY};
    arguments.insert(arguments.end(), command.begin(), command.end());
    arguments.emplace_back("--help");
    testing::ProcessResult run = RunProgram(arguments);
    SCOPED_TRACE(command.back());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("Usage:"), std::string::npos) << run.output;
    // Every subcommand that reads a world takes it as the game does; new and the palette
    // converters from files read none.
    bool readsAWorld = command.front() != "new" &&
                       !(command.front() == "palette" && command.back().starts_with("from"));
    if (readsAWorld) {
      EXPECT_NE(run.output.find("--game-dir"), std::string::npos) << run.output;
    }
  }
}

TEST(WorldPicture, NoLabelLiesOverAnother) {
  std::vector<WorldLabel> labels = WorldLabels(WalkWorld(testing::BundledDriveC(), 12));
  EXPECT_EQ(labels.size(), 14u) << "one per group of portals";
  for (std::size_t a = 0; a < labels.size(); ++a) {
    for (std::size_t b = a + 1; b < labels.size(); ++b) {
      bool apart = labels[a].x + labels[a].width <= labels[b].x ||
                   labels[b].x + labels[b].width <= labels[a].x ||
                   labels[a].y + labels[a].height <= labels[b].y ||
                   labels[b].y + labels[b].height <= labels[a].y;
      EXPECT_TRUE(apart) << labels[a].text << " and " << labels[b].text;
    }
  }
}

// The keys that walk a hero from the start (row 8, column 8) onto a portal at (row, col): along
// row 8 to the portal's column (or to column 19 or 0 for one off a side), along that column to
// the cell before the portal, then the step onto it.
std::string KeysOnto(int row, int col) {
  std::string keys;
  auto walk = [&](const char* key, int count) {
    for (int i = 0; i < count; ++i) {
      keys += std::string(key) + ",";
    }
  };
  int toCol = std::clamp(col, 0, 19);
  walk(toCol > 8 ? "right" : "left", std::abs(toCol - 8));
  if (col == 20 || col == -1) {
    walk(row > 8 ? "down" : "up", std::abs(row - 8));
    return keys + (col == 20 ? "right" : "left");
  }
  if (row == 12) {
    walk("down", 11 - 8);
    return keys + "down";
  }
  walk(row > 8 ? "down" : "up", std::abs(row + 1 - 8));
  return keys + "up";
}

TEST(WorldPicture, EachArrowPointsAtTheCellTheGameLandsTheHeroOn) {
  const struct {
    int row;
    int col;
    std::string option;
  } cases[] = {
      {-1, 5, "NOSTAY"},    // off the top: the bottom row of the next map
      {2, 10, "NOSTAY"},    // a door stepped into facing up: the bottom row too
      {12, 10, "STAYX-9"},  // off the bottom facing down: row 12 - 9
      {6, 6, "STAYX+2"},    // facing up: two rows up
      {5, 20, "STAYX+3"},   // off the right side: no shift, brought back onto the grid
      {-1, 3, ""},          // no option: the step's cell, brought onto the grid
      {4, 4, "stayx-1.5"},  // fractional offsets land between cells, as in the game
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
    testing::FixtureWorld world;
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WriteMap("dest", 1);
    world.WritePortals("//grass\n" + std::to_string(c.row) + "\n" + std::to_string(c.col) +
                       "\ndest\n" + c.option + "\n\\\\\n//dest\n\\\\\n");
    std::vector<PortalArrival> arrivals = PortalArrivals(WalkWorld(world.DriveC(), 12));
    ASSERT_EQ(arrivals.size(), 1u);
    testing::GameRun run = testing::RunGame(world.DriveC(), KeysOnto(c.row, c.col));
    ASSERT_EQ(run.state.currentMap, "dest");
    EXPECT_EQ(arrivals[0].row, run.state.heroRow);
    EXPECT_EQ(arrivals[0].col, run.state.heroCol);
  }
}

TEST(Tiles, ScalesTheSheetByWholeMultiples) {
  testing::TempFolder out;
  for (const char* scale : {"1", "3"}) {
    testing::ProcessResult run =
        RunProgram({WANDER_TOOLS_BINARY, "tiles", "--drive-c", testing::BundledDriveC().string(),
                    "--scale", scale, "-o", (out.Path() / (std::string(scale) + ".png")).string()});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
  }
  auto one = ReadRgbPng(out.Path() / "1.png");
  ASSERT_TRUE(one) << one.error();
  auto three = ReadRgbPng(out.Path() / "3.png");
  ASSERT_TRUE(three) << three.error();
  EXPECT_EQ(three->width, one->width * 3);
  EXPECT_EQ(three->height, one->height * 3);
  EXPECT_EQ(three->At(3 * 100 + 2, 3 * 30 + 1), one->At(100, 30));
}

}  // namespace
}  // namespace wander::tools

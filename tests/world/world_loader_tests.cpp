// The loaders on their edge cases, through whole runs: map lines, portal sections, the tile list.
#include <gtest/gtest.h>

#include <ostream>

#include "support/game_run.hpp"

namespace wander::testing {
namespace {

// Each test sets up a small game world on disk, changes one of its files and plays a whole run
// through RunGame with a short list of keys. It then judges the loaders from outside, by how the
// run ended, its exit status, the state it left and the attributes on screen. The WorldLoaders
// fixture gives a world that loads: twelve tiles, a map grass and a portal section for grass
// without records. A file has to be changed before RunGame, which reads the world as it stands.
std::string Repeat(std::string_view text, int times) {
  std::string result;
  for (int n = 0; n < times; ++n) {
    result += text;
  }
  return result;
}

class WorldLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Twelve tiles, tile n of attribute 40 + n.
    for (int n = 1; n <= 12; ++n) {
      // The distinct attributes let one screen cell tell which tile was drawn there: 47 can only
      // be tile 7.
      world.AddTile("tile" + std::to_string(n), 40 + n);
    }
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
  }

  FixtureWorld world;
};

struct MapLineCase {
  const char* line;
  int tile;
};

// Makes a failing case print its map line; without it gtest prints the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const MapLineCase& c) {
  return out << c.line;
}

class MapLines : public WorldLoaders, public ::testing::WithParamInterface<MapLineCase> {};

TEST_P(MapLines, ALineSelectsTheTileOfItsRoundedValueAndIsKeptWhole) {
  world.WriteMap("grass", 1, {{{0, 0}, GetParam().line}});
  GameRun run = RunGame(world.DriveC(), "");
  // Stops here if loading failed, because the checks below mean nothing unless the map was drawn.
  ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
  EXPECT_EQ(CellAttribute(run.video, 0, 0), 40 + GetParam().tile);
  EXPECT_EQ(*run.state.mapCells.At(1), GetParam().line);
}

// Halves round to the even number, so 2.5 gives 2 but 3.5 gives 4. A comma ends the number, blanks
// are skipped even between digits ("1 2" is 12), and &H begins a hexadecimal number.
INSTANTIATE_TEST_SUITE_P(Lines, MapLines,
                         ::testing::Values(MapLineCase{"2.5", 2}, MapLineCase{"3.5", 4},
                                           MapLineCase{"7,foo", 7}, MapLineCase{"1 2", 12},
                                           MapLineCase{"  5", 5}, MapLineCase{"&HA", 10}));

TEST_F(WorldLoaders, LinesAfterTheTwoHundredFortiethAreNotRead) {
  std::string lines;
  for (int n = 0; n < 239; ++n) {
    lines += "1\r\n";
  }
  for (const std::string ending : {"3\r\nnot a number\r\n99999\r\n", "3"}) {
    SCOPED_TRACE(ending);  // the last line may also lack its line end
    world.WriteFile("maps/grass.map", lines + ending);
    GameRun run = RunGame(world.DriveC(), "");
    ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
    EXPECT_EQ(CellAttribute(run.video, 11, 19), 43);
  }
}

struct FailureCase {
  const char* name;
  int errorNumber;
};

TEST_F(WorldLoaders, MapFailuresEndTheRunWithTheirReport) {
  world.WriteMap("other", 1);
  const struct {
    const char* destination;
    std::string mapBytes;  // written as maps\<destination>.map unless empty
    int errorNumber;
  } cases[] = {
      {"missing", "", 53},
      {"short", CrLf("1\n2\n3\n"), 62},
      // Lone LFs end no line: the first line holds every digit, a number far too large.
      {"lfonly", Repeat("1\n", 240), 6},
      {"ninechars", "", 64},
      {"bigtile", CrLf("40000\n"), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    // Cases without bytes write no map: "missing" fails as file not found (53), while "ninechars"
    // has nine characters, one more than a DOS base name may have, and fails as a bad file name
    // (64).
    if (!c.mapBytes.empty()) {
      world.WriteFile(std::string("maps/") + c.destination + ".map", c.mapBytes);
    }
    // One record is four fields: the position 7 and 8, the destination and an empty one. The grass
    // map itself loads, so the error comes from the destination once "up" brings the hero onto the
    // portal.
    world.WritePortals(std::string("//grass\n7\n8\n") + c.destination + "\n\n\\\\\n");
    GameRun run = RunGame(world.DriveC(), "up");
    EXPECT_EQ(run.result.end, session::SessionEnd::Error);
    EXPECT_EQ(run.result.exitStatus, c.errorNumber) << run.output;
    EXPECT_EQ(run.state.currentMap, c.destination) << "currentMap changes before the open";
  }
}

TEST_F(WorldLoaders, ANameWithADotIsOpenedWithItsOwnExtension) {
  world.WriteMap("cave", 5);
  std::filesystem::rename(world.GameFolder() / "maps/cave.map",
                          world.GameFolder() / "maps/cave.dat");
  // The destination needs a portal section too, under its full name with the extension; the
  // capitals show that case does not matter.
  world.WritePortals("//grass\n7\n8\ncave.dat\n\n\\\\\n//CAVE.DAT\n\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up");
  ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
  EXPECT_EQ(run.state.currentMap, "cave.dat");
  EXPECT_EQ(CellAttribute(run.video, 0, 0), 45);
}

struct HeaderCase {
  const char* portalFile;
  bool finds;  // whether the record at (7, 8) leading to "other" is found
};

std::ostream& operator<<(std::ostream& out, const HeaderCase& c) {
  return out << c.portalFile;
}

class PortalHeaders : public WorldLoaders, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PortalHeaders, TheSectionIsFoundByItsHeaderField) {
  world.WriteMap("other", 2);
  // The closing grass section keeps the run alive when the case's own header does not count: the
  // hero then finds no portal and stays in grass, where a missing section would end the run with
  // error 62.
  world.WritePortals(std::string(GetParam().portalFile) + "\n//other\n\\\\\n//grass\n\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up");
  ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
  EXPECT_EQ(run.state.currentMap, GetParam().finds ? "other" : "grass");
}

// Case and outer blanks are ignored, but a blank after the slashes is not. Commas divide fields as
// line ends do, and a quoted field may span lines and hide a header. The first of two equal
// sections wins. An extra empty line shifts the record's fields, and a field with two backslashes
// anywhere in it ends the section.
INSTANTIATE_TEST_SUITE_P(
    Headers, PortalHeaders,
    ::testing::Values(HeaderCase{"//GRASS\n7\n8\nother\n\n\\\\", true},
                      HeaderCase{"//Grass\n7\n8\nother\n\n\\\\", true},
                      HeaderCase{"   //grass  \n7\n8\nother\n\n\\\\", true},
                      HeaderCase{"x,//grass\n7\n8\nother\n\n\\\\", true},
                      HeaderCase{"// grass\n7\n8\nother\n\n\\\\", false},
                      HeaderCase{"\"hidden\n//grass\n7\n8\nother\n\n\\\\\n\"", false},
                      HeaderCase{"//grass\n7\n8\nother\n\n\\\\\n//grass\n\\\\", true},
                      HeaderCase{"//grass\n\n7\n8\nother\n\\\\", false},
                      HeaderCase{"//grass,7\n8\nother\n\n\\\\", true},
                      HeaderCase{"//grass\n7\nsome \\\\ text\n8\nother\n", false}));

TEST_F(WorldLoaders, PortalFileFailuresEndTheRun) {
  world.WritePortals("//forest\n\\\\\n");
  EXPECT_EQ(RunGame(world.DriveC(), "").result.exitStatus, 62) << "no section";
  world.WritePortals("//grass\n7\n8\n");
  EXPECT_EQ(RunGame(world.DriveC(), "").result.exitStatus, 62) << "no terminator";
}

TEST_F(WorldLoaders, TileNumbersFollowTheModificationTimesOfTheFiles) {
  // Saving tile 3 anew makes it the newest: the tiles after it move one number down.
  world.Folder().SetModified("gd/wander/tiles/tile3.grh", 100);
  GameRun run = RunGame(world.DriveC(), "");
  EXPECT_EQ(run.state.tileCount, 12);
  EXPECT_EQ(*run.state.tileNames.At(3), "TILE4.GRH");
  EXPECT_EQ(*run.state.tileNames.At(12), "TILE3.GRH");
}

TEST_F(WorldLoaders, AnEmptyTilesFolderGivesNoTiles) {
  for (int n = 1; n <= 12; ++n) {
    std::filesystem::remove(world.GameFolder() / "tiles" / ("tile" + std::to_string(n) + ".grh"));
  }
  GameRun run = RunGame(world.DriveC(), "");
  // The empty list itself is no error; the run fails only when a cell's tile is to be drawn.
  EXPECT_EQ(run.state.tileCount, 0);
  EXPECT_EQ(run.result.exitStatus, 64) << "an empty tile name draws as \"tiles\\.grh\"";
}

TEST_F(WorldLoaders, StartUpFailuresReportTheirNumbers) {
  const struct {
    const char* removed;
    int errorNumber;
    const char* mode;
  } cases[] = {
      {"boundary.lst", 53, "text"},         {"colors.pal", 53, "13h"},
      {"maps/grass.map", 53, "13h"},        {"portal.dat", 53, "13h"},
      {"tiles/chars/ashup.grh", 53, "13h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    // A new world for each case, so that a file removed for one is not still missing in the next.
    FixtureWorld fresh;
    fresh.AddTile("grass", 20);
    fresh.WriteMap("grass", 1);
    fresh.WritePortals("//grass\n\\\\\n");
    std::filesystem::remove(fresh.GameFolder() / c.removed);
    GameRun run = RunGame(fresh.DriveC(), "x");
    EXPECT_EQ(run.result.end, session::SessionEnd::Error);
    EXPECT_EQ(run.result.exitStatus, c.errorNumber);
    // The mode pins the order of start-up: boundary.lst is needed before the switch to graphics,
    // the other files after it.
    EXPECT_EQ(run.result.graphicsModeWasSet, std::string(c.mode) == "13h");
    EXPECT_NE(run.output.find("File not found in module GAME     at address "), std::string::npos)
        << run.output;
  }
}

}  // namespace
}  // namespace wander::testing

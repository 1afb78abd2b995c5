// Replays through portals: options, chains, edges and portals on blocking cells.
#include <gtest/gtest.h>

#include <ostream>

#include "support/game_run.hpp"

namespace wander::testing {
namespace {

// Two maps: "grass" (tile 1) and "other" (tile 2); tile 3 blocks.
class PortalReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", 20);
    world.AddTile("other", 30);
    world.AddTile("wall", 21, "1");
    world.WriteMap("grass", 1);
    world.WriteMap("other", 2);
  }

  // "grass" with one portal record and "other" with none.
  void OnePortal(const std::string& row, const std::string& col, const std::string& destination,
                 const std::string& option) {
    world.WritePortals("//grass\n" + row + "\n" + col + "\n" + destination + "\n" + option +
                       "\n\\\\\nA remark between sections.\n//other\n\\\\\n");
  }

  FixtureWorld world;
};

struct OptionCase {
  const char* keys;
  const char* row;
  const char* col;
  const char* option;
  float expectedRow;
  float expectedCol;
};

std::ostream& operator<<(std::ostream& out, const OptionCase& c) {
  return out << c.keys << " onto (" << c.row << ", " << c.col << ") with \"" << c.option << "\"";
}

class PortalOptions : public PortalReplay, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(PortalOptions, TheOptionPlacesTheHeroOnTheDestination) {
  const OptionCase& c = GetParam();
  OnePortal(c.row, c.col, "other", c.option);
  GameRun run = RunGame(world.DriveC(), c.keys);
  ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
  EXPECT_EQ(run.state.currentMap, "other");
  EXPECT_EQ(run.state.heroRow, c.expectedRow);
  EXPECT_EQ(run.state.heroCol, c.expectedCol);
  EXPECT_EQ(CellAttribute(run.video, 11, 19), 30) << "the destination is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Options, PortalOptions,
    ::testing::Values(
        // NOSTAY: the entry edge by facing.
        OptionCase{"up", "7", "8", "NOSTAY", 11, 8}, OptionCase{"down", "9", "8", "NOSTAY", 0, 8},
        OptionCase{"right", "8", "9", "NOSTAY", 8, 0},
        OptionCase{"left", "8", "7", "NOSTAY", 8, 19}, OptionCase{"up", "7", "8", "nostay", 11, 8},
        // Compared whole: a trailing space leaves the hero where the step put it.
        OptionCase{"up", "7", "8", "NOSTAY ", 7, 8},
        // STAYX+ and STAYX-: a row shift by facing.
        OptionCase{"up", "7", "8", "STAYX+2", 5, 8}, OptionCase{"down", "9", "8", "STAYX+2", 11, 8},
        OptionCase{"right", "8", "9", "STAYX+2", 8, 9},
        OptionCase{"left", "8", "7", "STAYX+2", 8, 7}, OptionCase{"up", "7", "8", "STAYX-2", 9, 8},
        OptionCase{"down", "9", "8", "STAYX-2", 7, 8}, OptionCase{"up", "7", "8", "stayx+", 7, 8},
        OptionCase{"up", "7", "8", "STAYX+0.5", 6.5f, 8},
        // Both signs: both shifts, each by the number after the first of its sign.
        OptionCase{"up", "7", "8", "STAYX+3STAYX-1", 5, 8},
        // Nothing else moves the hero; a row field that is no number is row 0.
        OptionCase{"up", "7", "8", "", 7, 8},
        OptionCase{"up,up,up,up,up,up,up,up,up", "-1", "8", "", 0, 8},
        OptionCase{"up,up,up,up,up,up,up,up,up", "-1", "8", "NOSTAY", 11, 8},
        OptionCase{"left,left,left,left,left,left,left,left,left", "8", "-1", "NOSTAY", 8, 19},
        OptionCase{"up,up,up,up,up,up,up,up,left,left,left,left,left,left,left,left", "row", "col",
                   "", 0, 0}));

TEST_F(PortalReplay, AStepOffTheEdgeWithNoPortalStaysOnTheMap) {
  OnePortal("5", "5", "other", "");
  GameRun run = RunGame(world.DriveC(), "down,down,down,down");
  EXPECT_EQ(run.state.currentMap, "grass");
  EXPECT_EQ(run.state.heroRow, 11);
}

TEST_F(PortalReplay, AnEmptyDestinationKeepsTheMapAndStillPlacesTheHero) {
  OnePortal("7", "8", "", "NOSTAY");
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.state.currentMap, "grass");
  EXPECT_EQ(run.state.heroRow, 11);
}

TEST_F(PortalReplay, APortalOnABlockingCellStillCarriesTheHero) {
  world.WriteMap("grass", 1, {{{7, 8}, "3"}});
  OnePortal("7", "8", "other", "");
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.state.currentMap, "other");
  EXPECT_EQ(run.state.heroRow, 7);
}

TEST_F(PortalReplay, ABlockingCellAtTheLandingUndoesTheStepOnTheNewMap) {
  world.WriteMap("other", 2, {{{7, 8}, "3"}});
  OnePortal("7", "8", "other", "");
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.state.currentMap, "other");
  EXPECT_EQ(run.state.heroRow, 8);
}

TEST_F(PortalReplay, ALaterRecordOfTheDestinationCarriesTheHeroOnInTheSameStep) {
  world.WriteMap("mid", 1);
  world.WritePortals(
      "//grass\n7\n8\nmid\n\n\\\\\n"
      "//mid\n0\n0\ngrass\n\n7\n8\nother\n\n\\\\\n"
      "//other\n\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.state.currentMap, "other");
  EXPECT_EQ(run.state.heroRow, 7);
}

TEST_F(PortalReplay, AnEarlierRecordOfTheDestinationIsNotExaminedInThatStep) {
  world.WriteMap("mid", 1);
  world.WritePortals(
      "//grass\n0\n0\nother\n\n7\n8\nmid\n\n\\\\\n"
      "//mid\n7\n8\nother\n\n\\\\\n"
      "//other\n\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.state.currentMap, "mid");
}

TEST_F(PortalReplay, EachTableIsScannedWithItsOwnNumbers) {
  // Given the first record of each map at another cell, the hero goes to "other" at row 7, back
  // to "grass" at row 6 and on to "other" again at row 7: no record is compared by the numbers
  // of a table that has been replaced.
  world.WritePortals("//grass\n7\n8\nother\n\n\\\\\n//other\n6\n8\ngrass\n\n\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up,up,down");
  EXPECT_EQ(run.state.currentMap, "other");
  EXPECT_EQ(run.state.heroRow, 7);
}

TEST_F(PortalReplay, AFullTableEndsTheScanAtItsLastRecord) {
  std::string section = "//grass\n";
  for (int record = 0; record < 250; ++record) {
    section += "3\n3\nother\n\n";  // 250 records: only the first 240 are kept
  }
  world.WritePortals(section + "\\\\\n//other\n\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
  EXPECT_EQ(run.state.currentMap, "grass");
  EXPECT_EQ(*run.state.portalFields.At(960), "");
  EXPECT_EQ(*run.state.portalFields.At(957), "3");
}

}  // namespace
}  // namespace wander::testing

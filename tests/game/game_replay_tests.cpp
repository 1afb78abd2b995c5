// Replays of scripted keys on small fixture worlds: start-up, movement, blocking, lighting.
#include <gtest/gtest.h>

#include <ostream>

#include "support/game_run.hpp"

namespace wander::testing {
namespace {

// Each test plays a comma-separated key script on a small world written for it, then checks the
// state, frame buffer and DAC registers left at the end. The fixture writes tiles, map and portals
// before the test body, so a test may rewrite a map, but must do so before it calls RunGame. The
// parameterised suites derive from the same fixture and give each case a fresh world. Expected
// positions count from the start cell, row 8 and column 8.
constexpr int GrassAttribute = 20;

// A world of one map "grass" of plain grass with a tile of each blocking value.
class GameReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The numbers returned here are what the map cells hold. The count matters too: one test
    // expects four tiles and another reads number 5 as the first beyond the file.
    grass = world.AddTile("grass", GrassAttribute, "0");
    wall = world.AddTile("wall", 21, "1");
    two = world.AddTile("two", 22, "2");
    half = world.AddTile("half", 23, "0.5");
    world.WriteMap("grass", grass);
    // The section for "grass" opens and closes with no record in it, so no step can carry the hero
    // to another map.
    world.WritePortals("//grass\n\\\\\n");
  }

  FixtureWorld world;
  int grass = 0, wall = 0, two = 0, half = 0;
};

TEST_F(GameReplay, StartUpShowsTheMapWithoutTheHero) {
  GameRun run = RunGame(world.DriveC(), "");
  EXPECT_EQ(run.result.end, session::SessionEnd::Input);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_TRUE(run.result.graphicsModeWasSet);
  EXPECT_EQ(run.state.passes, 0);
  EXPECT_EQ(run.state.currentMap, "grass");
  EXPECT_EQ(run.state.tileCount, 4);
  EXPECT_EQ(run.state.heroRow, 8);
  EXPECT_EQ(run.state.heroCol, 8);
  EXPECT_EQ(run.state.heroFacing, 1);
  // The state already places the hero on this cell, yet with no key there was no pass to draw it,
  // so the grass still shows.
  EXPECT_EQ(CellAttribute(run.video, 8, 8), GrassAttribute);
}

TEST_F(GameReplay, FirstKeyThatIsNoArrowDrawsTheHeroAtItsStart) {
  GameRun run = RunGame(world.DriveC(), "x");
  EXPECT_EQ(run.state.passes, 1);
  // Cells are 16 pixels wide and high: cell 8 covers pixels 128 to 143 both ways. These are its
  // first and last pixels, and 144 is the first pixel of the next cell diagonally.
  EXPECT_EQ(run.video.frameBuffer[128 * 320 + 128], FixtureWorld::SpriteAttribute[1]);
  EXPECT_EQ(run.video.frameBuffer[143 * 320 + 143], FixtureWorld::SpriteAttribute[1]);
  EXPECT_EQ(run.video.frameBuffer[144 * 320 + 144], GrassAttribute);
}

TEST_F(GameReplay, EscStillRedrawsAndDrawsTheHeroBeforeTheEnd) {
  // The pass count of 2 covers "right" and "esc"; "up" is left unplayed, so the hero stays on row
  // 8, facing 2.
  GameRun run = RunGame(world.DriveC(), "right,esc,up");
  EXPECT_EQ(run.result.end, session::SessionEnd::Esc);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_EQ(run.state.passes, 2);
  EXPECT_EQ(run.state.heroCol, 9);
  EXPECT_EQ(run.state.heroFacing, 2);
  EXPECT_EQ(CellAttribute(run.video, 8, 9), FixtureWorld::SpriteAttribute[2]);
  EXPECT_EQ(CellAttribute(run.video, 8, 8), GrassAttribute);
}

TEST_F(GameReplay, OtherKeysLeaveFacingAndPositionAndRedrawTheHero) {
  GameRun run = RunGame(world.DriveC(), "left,enter,f1,ext:0,chr:200,space");
  EXPECT_EQ(run.state.heroCol, 7);
  EXPECT_EQ(run.state.heroFacing, 4);
  // Scan code 0 is discarded by the poll: it gives no pass.
  EXPECT_EQ(run.state.passes, 5);
  EXPECT_EQ(CellAttribute(run.video, 8, 7), FixtureWorld::SpriteAttribute[4]);
}

struct EdgeCase {
  const char* keys;
  float row;
  float col;
  int facing;
};

// GoogleTest prints a parameter through this operator, so a failing case is named by its keys.
std::ostream& operator<<(std::ostream& out, const EdgeCase& c) {
  return out << c.keys;
}

class GameEdges : public GameReplay, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(GameEdges, AStepOffTheEdgeLeavesTheHeroOnTheEdgeFacingTheKey) {
  GameRun run = RunGame(world.DriveC(), GetParam().keys);
  EXPECT_EQ(run.state.heroRow, GetParam().row);
  EXPECT_EQ(run.state.heroCol, GetParam().col);
  EXPECT_EQ(run.state.heroFacing, GetParam().facing);
}

// Rows run from 0 to 11 and columns from 0 to 19, and each of the first four cases presses two
// keys too many. The last shows that a refused step is not stored: the fourth "down" stays on row
// 11, so "up" gives 10.
INSTANTIATE_TEST_SUITE_P(
    Edges, GameEdges,
    ::testing::Values(EdgeCase{"up,up,up,up,up,up,up,up,up,up", 0, 8, 1},
                      EdgeCase{"down,down,down,down,down", 11, 8, 3},
                      EdgeCase{"right,right,right,right,right,right,right,right,right,right,"
                               "right,right,right",
                               8, 19, 2},
                      EdgeCase{"left,left,left,left,left,left,left,left,left,left", 8, 0, 4},
                      EdgeCase{"down,down,down,down,up", 10, 8, 1}));

struct BlockingCase {
  // A name, because parameters are built before SetUp has obtained the tile numbers.
  const char* tile;
  float expectedRow;
};

std::ostream& operator<<(std::ostream& out, const BlockingCase& c) {
  return out << c.tile;
}

class GameBlocking : public GameReplay, public ::testing::WithParamInterface<BlockingCase> {};

TEST_P(GameBlocking, OnlyAFlagOfExactlyOneBlocks) {
  const std::map<std::string, int> tiles = {
      {"wall", wall}, {"two", two}, {"half", half}, {"grass", grass}};
  // Replaces the plain map with one that has the tested tile at (7, 8), directly above the start.
  // Row 8 afterwards means the step was refused, row 7 that it was taken.
  world.WriteMap("grass", grass, {{{7, 8}, std::to_string(tiles.at(GetParam().tile))}});
  GameRun run = RunGame(world.DriveC(), "up");
  EXPECT_EQ(run.state.heroRow, GetParam().expectedRow);
  EXPECT_EQ(run.state.heroFacing, 1) << "the facing changes even when the move is refused";
}

INSTANTIATE_TEST_SUITE_P(Blocking, GameBlocking,
                         ::testing::Values(BlockingCase{"wall", 8}, BlockingCase{"two", 7},
                                           BlockingCase{"half", 7}, BlockingCase{"grass", 7}));

TEST_F(GameReplay, AFlagOfZeroPointFiveIsReadAsItStands) {
  GameRun run = RunGame(world.DriveC(), "");
  EXPECT_EQ(*run.state.tileBlocking.At(half), 0.5f);
  EXPECT_EQ(*run.state.tileBlocking.At(5), 0.0f) << "flags beyond the file are 0";
}

struct LightingCase {
  const char* clock;
  int red2, green2, blue2;
  int red10, green10, blue10;
};

std::ostream& operator<<(std::ostream& out, const LightingCase& c) {
  return out << c.clock;
}

class GameLighting : public GameReplay, public ::testing::WithParamInterface<LightingCase> {};

TEST_P(GameLighting, TheHourAtStartUpColoursAttributesTwoAndTen) {
  GameRun run = RunGame(world.DriveC(), "", GetParam().clock);
  // Each attribute has three registers, red, green and blue, so attribute 2 starts at 6 and
  // attribute 10 at 30.
  const auto& dac = run.video.dacRegisters;
  EXPECT_EQ(dac[6], GetParam().red2);
  EXPECT_EQ(dac[7], GetParam().green2);
  EXPECT_EQ(dac[8], GetParam().blue2);
  EXPECT_EQ(dac[30], GetParam().red10);
  EXPECT_EQ(dac[31], GetParam().green10);
  EXPECT_EQ(dac[32], GetParam().blue10);
  // Attribute 3 keeps the colour of the palette file: (3, 0, 0).
  EXPECT_EQ(dac[9], 3);
  EXPECT_EQ(dac[10], 0);
}

constexpr LightingCase Night(const char* clock) {
  return {clock, 38, 0, 50, 10, 10, 10};
}
constexpr LightingCase Morning(const char* clock) {
  return {clock, 48, 53, 6, 58, 43, 23};
}
constexpr LightingCase Day(const char* clock) {
  return {clock, 2, 50, 5, 2, 35, 5};
}
// Differs from Day only in the green of attribute 10, 20 instead of 35.
constexpr LightingCase Afternoon(const char* clock) {
  return {clock, 2, 50, 5, 2, 20, 5};
}
// Differs from Morning only in the blue of attribute 10, 53 instead of 23.
constexpr LightingCase Evening(const char* clock) {
  return {clock, 48, 53, 6, 58, 43, 53};
}

// Most times sit on either side of a change of hour. The first two differ by a hundredth of a
// second: 05:59:59.50 already counts as six o'clock.
INSTANTIATE_TEST_SUITE_P(Hours, GameLighting,
                         ::testing::Values(Night("05:59:59.49"), Morning("05:59:59.50"),
                                           Morning("08:59:00.00"), Day("09:00:00.00"),
                                           Day("12:59:00.00"), Afternoon("13:00:00.00"),
                                           Afternoon("18:59:00.00"), Evening("19:00:00.00"),
                                           Evening("21:59:00.00"), Night("22:00:00.00"),
                                           Night("23:59:59.50"), Night("00:00:00.00")));

}  // namespace
}  // namespace wander::testing

// A fixed route through the bundled world that passes through every kind of portal it has.
#include <gtest/gtest.h>

#include "support/game_run.hpp"
#include "support/golden.hpp"

namespace wander::testing {
namespace {

// One leg of the route: the keys after the previous legs, and where the hero stands after them.
struct Leg {
  const char* what;
  // Separated by commas with none at either end, since KeysUpTo puts one between legs.
  const char* keys;
  const char* map;
  float row;
  float col;
  // 1 is up, 2 right, 3 down and 4 left; a portal leaves it as the last step set it.
  int facing;
};

// Each leg starts where the one before it ends, so a changed leg shifts all later ones. From row
// 8, column 8, the first leg goes seven right to column 15 and four up to row 4, where NOSTAY for
// a hero facing up sets the last row, 11. The second steps down to row 12, just off the grid, and
// STAYX-7 facing down gives 12 - 7 = 5.
constexpr Leg route[] = {
    {"through the door into the house (NOSTAY)",
     "right,right,right,right,right,right,right,"
     "up,up,up,up",
     "house", 11, 15, 1},
    {"out through the gap in the wall (STAYX-7)", "down", "grass", 5, 15, 3},
    {"off the east edge into the lake map (NOSTAY)", "down,right,right,right,right,right", "lake",
     6, 0, 2},
    {"over the bridge onto the pad to the isle",
     "right,right,right,right,right,right,right,"
     "right,up,up,right,right,right,right,right,right,right",
     "isle", 4, 15, 2},
    {"the isle's pad into the woods", "down,down,left,left,left,left,left,left,left,left,left",
     "woods", 6, 6, 4},
    {"the woods' pad, carried on by the lake's pad in the same step",
     "down,right,right,right,right,right,down,right,right,right,right,up,up,up,up", "isle", 4, 15,
     1},
    {"back to the woods and off its south edge into the meadow (NOSTAY)",
     "down,down,left,left,left,left,left,left,left,left,left,"
     "down,right,right,right,down,down,down,down,down",
     "grass", 0, 9, 3},
    {"into the well, a blocking cell, down to the cave",
     "down,down,down,down,down,down,"
     "left,left,left,left,left,left",
     "cave", 6, 3, 4},
    {"up the cave's stairs (STAYX-10)", "up,up,up,up,left,up", "grass", 11, 2, 1},
    {"down the meadow's stairs (STAYX+8)", "up", "cave", 2, 2, 1},
    {"through the tunnel just above the grid, onto the hill's edge",
     "down,right,right,right,right,right,right,right,right,down,down,"
     "right,right,right,right,right,up,up,up,up,up,up",
     "hill", 0, 15, 1},
    {"back through the hill's tunnel", "up", "cave", 0, 15, 1},
};

class BundledWorldPlay : public ::testing::Test {
 protected:
  // The game rewrites "tile.lst" in its folder at start-up, so it plays on a copy and the bundled
  // drive stays as it is.
  void SetUp() override { CopyDrive(BundledDriveC(), drive.Path()); }

  // The keys of the first legs, joined.
  static std::string KeysUpTo(std::size_t legs) {
    // Stays empty for 0 legs; legs must not exceed the size of route, as the index is not checked.
    std::string keys;
    for (std::size_t leg = 0; leg < legs; ++leg) {
      keys += std::string(leg == 0 ? "" : ",") + route[leg].keys;
    }
    return keys;
  }

  TempFolder drive;
};

TEST_F(BundledWorldPlay, TheStartCellIsTheMeadowAtRowEightColumnEight) {
  // No esc among the keys: the run ends as Input once they are used up, and the state is left to
  // look at.
  GameRun run = RunGame(drive.Path(), "x");
  ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
  EXPECT_EQ(run.state.currentMap, "grass");
  EXPECT_EQ(run.state.heroRow, 8);
  EXPECT_EQ(run.state.heroCol, 8);
}

TEST_F(BundledWorldPlay, ARouteThroughEveryKindOfPortalEndsWhereItShould) {
  // Every round plays anew from the start with one leg more, so the position is checked after each
  // portal and not just at the end. When a leg breaks, the first trace reported names it; the
  // later ones may fail only because they build on it.
  for (std::size_t legs = 1; legs <= std::size(route); ++legs) {
    const Leg& leg = route[legs - 1];
    SCOPED_TRACE(leg.what);
    GameRun run = RunGame(drive.Path(), KeysUpTo(legs));
    ASSERT_EQ(run.result.end, session::SessionEnd::Input) << run.output;
    EXPECT_EQ(run.state.currentMap, leg.map);
    EXPECT_EQ(run.state.heroRow, leg.row);
    EXPECT_EQ(run.state.heroCol, leg.col);
    EXPECT_EQ(run.state.heroFacing, leg.facing);
  }
}

TEST_F(BundledWorldPlay, TheFrameAtTheEndOfTheRouteIsTheOneExpected) {
  // The clock is fixed because the frame is compared with a stored one, and the added esc makes
  // the run end by the player's key instead of by lack of input.
  GameRun run = RunGame(drive.Path(), KeysUpTo(std::size(route)) + ",esc", "20:30:00.00");
  ASSERT_EQ(run.result.end, session::SessionEnd::Esc) << run.output;
  std::string message;
  EXPECT_TRUE(MatchesGolden(run.video, "bundled-route-end", message)) << message;
}

TEST_F(BundledWorldPlay, EveryHourOfTheDayPlaysWithoutAFailure) {
  // EXPECT rather than ASSERT below lets the remaining hours play after one has failed; the clock
  // in the message tells which.
  for (const char* clock :
       {"07:00:00.00", "10:00:00.00", "15:00:00.00", "20:00:00.00", "23:59:59.50"}) {
    GameRun run = RunGame(drive.Path(), "left,up,right,down,esc", clock);
    EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << clock << run.output;
  }
}

}  // namespace
}  // namespace wander::testing

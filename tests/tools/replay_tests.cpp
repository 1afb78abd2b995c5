// wander-tools replay: where two end states first differ, and the command's verdict on a world
// that changed after its recording was made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "replay/state_difference.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools::replay {
namespace {

// Checks how a replay's end is compared with the one written down, first through the comparing
// functions and then through the command. FirstStateDifference takes two JSON texts and
// FirstFrameDifference two pictures; both answer with an empty text when nothing differs.
// RecordedWorld records a short route and stores its end state and picture, after which a test
// changes the world or removes a file and replays the same keys. The exit status tells a
// difference (1) from a file or world that cannot be read (2).
TEST(StateDifference, NamesThePathOfTheFirstDifferenceAndBothValues) {
  const struct {
    const char* expected;
    const char* actual;
    const char* said;
  } cases[] = {
      {R"({"heroRow": 3, "heroCol": 4})", R"({"heroRow": 3.0, "heroCol": 4})", ""},
      {R"({"heroRow": 3, "heroCol": 4})", R"({"heroRow": 5, "heroCol": 6})",
       "heroRow: expected 3, got 5"},
      {R"({"error": {"number": 53}})", R"({"error": {"number": 62}})",
       "error.number: expected 53, got 62"},
      {R"({"error": null})", R"({"error": {"number": 62}})",
       R"(error: expected null, got {"number":62})"},
      {R"({"palette": [0, 1, 2]})", R"({"palette": [0, 7, 2]})", "palette[1]: expected 1, got 7"},
      {R"({"palette": [0, 1]})", R"({"palette": [0, 1, 2]})", "palette: expected 2 items, got 3"},
      {R"({"end": "esc", "passes": 2})", R"({"end": "esc"})", "passes: expected 2, got nothing"},
      {R"({"end": "esc"})", R"({"end": "esc", "passes": 2})", "passes: expected nothing, got 2"},
      {R"({"currentMap": "grass"})", R"({"currentMap": "Grass"})",
       R"(currentMap: expected "grass", got "Grass")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto difference = FirstStateDifference(c.expected, c.actual);
    ASSERT_TRUE(difference) << difference.error();
    EXPECT_EQ(*difference, c.said);
  }
  // JSON that cannot be parsed yields an error, not a text; the check is on whether there is a
  // value, as an empty text would mean equal states.
  EXPECT_FALSE(FirstStateDifference("{\"end\": ", "{}"));
}

TEST(FrameDifference, NamesTheFirstPixelOrAMissingPicture) {
  // Pixels are stored row by row: index 6 in a picture 4 wide is y = 6 / 4 = 1 and x = 6 % 4 = 2,
  // the place named below.
  platform::IndexedImage expected{
      .width = 4, .height = 2, .pixels = {0, 0, 0, 0, 0, 0, 5, 0}, .paletteRgb = {}};
  platform::IndexedImage actual = expected;
  EXPECT_EQ(FirstFrameDifference(expected, actual), "");
  actual.pixels[6] = 9;
  EXPECT_EQ(FirstFrameDifference(expected, actual),
            "frame: pixel (x 2, y 1): expected attribute 5, got 9");
  EXPECT_NE(FirstFrameDifference(expected, std::nullopt).find("got none"), std::string::npos);
}

// A small world whose route crosses a portal, recorded, and its end written by --write.
struct RecordedWorld {
  // The hero starts at row 8, column 8, so "up" steps onto the portal at (7,8). NOSTAY lands him
  // on the bottom row of field, at (11,8), and two steps left end the route at (11,6). The keys
  // must be recorded before Replay can read them, and the end written before a test alters a map.
  // The checks are EXPECT because ASSERT returns from its function and cannot be used in a
  // constructor.
  RecordedWorld() {
    world.AddTile("grass", 20);
    world.AddTile("wall", 40, "1");
    world.WriteMap("grass", 1);
    world.WriteMap("field", 1);
    // No portal leads to aside, so a test can change this map without touching the route.
    world.WriteMap("aside", 2);
    world.WritePortals("//grass\n7\n8\nfield\nNOSTAY\n\\\\\n//field\n\\\\\n//aside\n\\\\\n");
    testing::ProcessResult recorded = testing::RunProgram(
        {WANDER_BINARY, "--game-dir", world.GameFolder().string(), "--headless", "--clock",
         "21:00:00.00", "--keys", "up,left,left", "--record", keys.string()});
    EXPECT_EQ(recorded.exitStatus, 0) << recorded.errors;
    written = Replay({"--write"});
    EXPECT_EQ(written.exitStatus, 0) << written.errors;
  }

  // Each run names the same state and picture files; with --write they are made, otherwise they
  // are what the replay is held against. Extra options go last.
  testing::ProcessResult Replay(std::vector<std::string> more) const {
    std::vector<std::string> arguments{
        WANDER_TOOLS_BINARY, "replay",       keys.string(), world.GameFolder().string(),
        "--expect",          state.string(), "--frame",     frame.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return testing::RunProgram(arguments);
  }

  testing::FixtureWorld world;
  // Members are initialised in order of declaration, so outputs has to stand before the three
  // paths built from it.
  testing::TempFolder outputs;
  std::filesystem::path keys = outputs.Path() / "route.keys";
  std::filesystem::path state = outputs.Path() / "route.json";
  std::filesystem::path frame = outputs.Path() / "route.png";
  testing::ProcessResult written;
};

TEST(ReplayCommand, EndsAsWrittenAndRefusesAChangedWorld) {
  RecordedWorld recorded;
  testing::ProcessResult same = recorded.Replay({});
  EXPECT_EQ(same.exitStatus, 0) << same.output << same.errors;

  // A map off the route changes the world's hash only: refused, unless another world is allowed.
  recorded.world.WriteMap("aside", 1);
  testing::ProcessResult changed = recorded.Replay({});
  EXPECT_EQ(changed.exitStatus, 1);
  // rfind with position 0 matches only at the start, so the world must be the first thing
  // reported.
  EXPECT_EQ(changed.output.rfind("world: expected ", 0), 0u) << changed.output;
  testing::ProcessResult allowed = recorded.Replay({"--any-world"});
  EXPECT_EQ(allowed.exitStatus, 0) << allowed.output << allowed.errors;
  EXPECT_NE(allowed.errors.find("warning: the recording was made on the world"), std::string::npos);

  // A wall where the route ends: the hero stops a cell short.
  recorded.world.WriteMap("field", 1, {{{11, 6}, "2"}});
  // Tile 2 is the blocking wall, placed on the route's last cell (11,6), so the second step left
  // fails and the hero stays in column 7. The wall also changes the picture, but the exact output
  // shows that a state difference is reported alone.
  testing::ProcessResult blocked = recorded.Replay({"--any-world"});
  EXPECT_EQ(blocked.exitStatus, 1);
  EXPECT_EQ(blocked.output, "heroCol: expected 6.0, got 7.0\n");
}

TEST(ReplayCommand, AChangeOnlyOnTheScreenIsAFrameDifference) {
  RecordedWorld recorded;
  // Cell (0,0) is off the route, which keeps to row 11 of field, so the end state is the same and
  // only the picture differs: the wall's attribute 40 in place of the grass's 20.
  recorded.world.WriteMap("field", 1, {{{0, 0}, "2"}});
  testing::ProcessResult redrawn = recorded.Replay({"--any-world"});
  EXPECT_EQ(redrawn.exitStatus, 1);
  EXPECT_EQ(redrawn.output, "frame: pixel (x 0, y 0): expected attribute 20, got 40\n");
}

TEST(ReplayCommand, AFileThatCannotBeReadIsAProblemOfTheOptions) {
  RecordedWorld recorded;
  // The recording and the world remain, so the missing expected state is the sole cause of status
  // 2, and the message names the option that creates it.
  std::filesystem::remove(recorded.state);
  testing::ProcessResult missing = recorded.Replay({});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.errors.find("--write makes it"), std::string::npos) << missing.errors;
  testing::ProcessResult noWorld = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "replay", recorded.keys.string(), "/nonexistent", "--expect", "x"});
  EXPECT_EQ(noWorld.exitStatus, 2);
}

}  // namespace
}  // namespace wander::tools::replay

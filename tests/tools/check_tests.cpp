// Tests of wander-tools check: one fixture world per problem, all of them at once, the bundled
// world, and the program's exit status and JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "check/check.hpp"
#include "support/game_run.hpp"
#include "support/grh_bytes.hpp"
#include "support/process.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::FixtureWorld;

// A fixture world with the tiles grass (1) and wall (2, blocking), a map grass of grass tiles,
// and a portal file assembled from the parts the cases add.
struct World {
  // Tile numbers follow the order of the calls, so grass must come before wall: cells and cases
  // below rely on 1 and 2.
  World() {
    fixture.AddTile("grass", 2);
    fixture.AddTile("wall", 4, "1");
    fixture.WriteMap("grass", 1);
  }

  // A portal of grass at row 0 and the next free column.
  void Portal(const std::string& destination, const std::string& option = "") {
    // Moving to the next column gives the portals of several cases in one world cells of their
    // own.
    Record(std::to_string(0), std::to_string(nextColumn++), destination, option);
  }
  void Record(const std::string& row, const std::string& col, const std::string& destination,
              const std::string& option) {
    grassRecords += row + "\n" + col + "\n" + destination + "\n" + option + "\n";
  }
  void Section(const std::string& map, const std::string& body = "") {
    // The escaped text is two backslashes, the line that closes a section.
    sections += "//" + map + "\n" + body + "\\\\\n";
  }
  // The cases only collect text, so this must run after the last of them and before the check. The
  // section of grass comes first and tail last.
  void Finish() {
    if (writePortals) {
      fixture.WritePortals("//grass\n" + grassRecords + "\\\\\n" + sections + tail);
    }
    if (!boundaryTail.empty()) {
      // Reads back the flags written for the tiles and adds to them, so each tile keeps its flag.
      // A tile added later would have the list written again without the addition.
      std::string flags = fixture.Folder().Read("gd/wander/boundary.lst");
      fixture.WriteFile("boundary.lst", flags + boundaryTail);
    }
  }
  void Remove(const std::string& relative) { fs::remove_all(fixture.GameFolder() / relative); }

  FixtureWorld fixture;
  std::string grassRecords;
  std::string sections;
  std::string tail;  // after every section, for a section that must come last
  // Cases that share a world append here, so the surplus flags and the blanks after the last line
  // end can stand in one list, in the order of the table.
  std::string boundaryTail;
  // False leaves the portal file unwritten, for the cases where it or the whole game folder has to
  // be missing.
  bool writePortals = true;
  int nextColumn = 0;
};

// What a diagnostic must show to count as the problem: severity, file and error number exactly,
// but only a fragment of the message, so the rest of the wording may change.
struct Expected {
  Severity severity = Severity::Error;
  std::string file;
  int line = 0;
  int error = 0;  // the error number of the game's report; 0 for none
  std::string fragment;
};

// One row of the table. The name becomes part of a test's name, so it must be unique and hold only
// letters, digits and underscores. make is called on a fresh or shared World before Finish.
struct ProblemCase {
  const char* name;
  bool alone;  // hides other problems, so it is left out of the world that holds them all
  std::function<void(World&)> make;
  Expected expected;
};

// Lines end in CR LF: Lines(2, "1") gives "1\r\n1\r\n".
std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += line + "\r\n";
  }
  return text;
}

// Two tests run this table: one gives each case a world of its own, the other puts the cases not
// marked alone into one world. Those must therefore use map and tile names of their own and add to
// shared text instead of replacing it.
const ProblemCase problemCases[] = {
    {"NoGameFolder",
     true,
     [](World& w) {
       w.Remove("");
       // Otherwise Finish would write a portal file into the folder just removed.
       w.writePortals = false;
     },
     {Severity::Error, "", 0, 0, "game folder C:\\GD\\WANDER is missing"}},
    {"NoBoundaryList",
     true,
     [](World& w) { w.Remove("boundary.lst"); },
     {Severity::Error, "boundary.lst", 0, 53, "cannot be opened"}},
    {"NoPalette",
     true,
     [](World& w) { w.Remove("colors.pal"); },
     {Severity::Error, "colors.pal", 0, 53, "cannot be opened"}},
    {"NoPortalFile",
     true,
     [](World& w) { w.writePortals = false; },
     {Severity::Error, "portal.dat", 0, 53, "cannot be opened"}},
    {"NoFirstMap",
     true,
     [](World& w) { w.Remove("maps/grass.map"); },
     {Severity::Error, "", 0, 53, "\"grass\""}},
    {"NoMapsFolder",
     true,
     [](World& w) { w.Remove("maps"); },
     {Severity::Error, "maps", 0, 0, "folder is missing"}},
    {"NoSprite",
     false,
     [](World& w) { w.Remove("tiles/chars/ashup.grh"); },
     {Severity::Error, "tiles/chars/ashup.grh", 0, 53, "hero sprite"}},
    {"MapTooShort",
     false,
     [](World& w) {
       w.fixture.WriteFile("maps/short.map", Lines(239, "1"));
       w.Portal("short");
       w.Section("short");
     },
     {Severity::Error, "maps/short.map", 240, 62, "ends after 239 lines"}},
    {"MapWithLoneLineFeeds",
     false,
     [](World& w) {
       std::string text;
       // The count is right at 240, so that the line ends are what is wrong.
       for (int i = 0; i < 240; ++i) {
         text += "1\n";
       }
       w.fixture.WriteFile("maps/lfonly.map", text);
       w.Portal("lfonly");
       w.Section("lfonly");
     },
     {Severity::Error, "maps/lfonly.map", 1, 0, "lone LF"}},
    {"TileNumberNamesNoTile",
     false,
     [](World& w) {
       w.fixture.WriteMap("notile", 1, {{{3, 4}, "99"}});
       w.Portal("notile");
       w.Section("notile");
     },
     {Severity::Error, "maps/notile.map", 65, 64, "tile number 99"}},
    {"TileNumberOverflows",
     false,
     [](World& w) {
       w.fixture.WriteMap("huge", 1, {{{0, 0}, "1e99"}});
       w.Portal("huge");
       w.Section("huge");
     },
     {Severity::Error, "maps/huge.map", 1, 6, "no tile number"}},
    {"PictureOffTheScreen",
     false,
     [](World& w) {
       int big = w.fixture.AddTile("big", 5);
       w.fixture.WriteFile("tiles/big.grh", testing::GrhBytes(256, 32, std::string(32 * 32, '\5')));
       // Writing the file again gave it the current time. The tile's number as seconds puts it
       // back in its place in the order by time, so its number stays true.
       w.fixture.Folder().SetModified("gd/wander/tiles/big.grh", big);
       w.fixture.WriteMap("big", 1, {{{11, 19}, std::to_string(big)}});
       w.Portal("big");
       w.Section("big");
     },
     {Severity::Error, "maps/big.map", 240, 5, "does not lie wholly on the screen"}},
    {"PictureCutShort",
     false,
     [](World& w) {
       int cut = w.fixture.AddTile("cut", 6);
       // A picture of 128 bits by 16 lines needs 16 * 16 = 256 pixel bytes. The length written,
       // 260, is 4 + 256 as for a whole picture, but only 100 bytes follow.
       w.fixture.WriteFile("tiles/cut.grh",
                           testing::GrhBytes(128, 16, std::string(100, '\6'), 260));
       w.fixture.Folder().SetModified("gd/wander/tiles/cut.grh", cut);
       w.fixture.WriteMap("cut", 1, {{{0, 0}, std::to_string(cut)}});
       w.Portal("cut");
       w.Section("cut");
     },
     {Severity::Error, "maps/cut.map", 1, 54, "cut short"}},
    {"DestinationMissing",
     false,
     [](World& w) { w.Portal("nosuch"); },
     {Severity::Error, "portal.dat", 4, 53, "no such file"}},
    {"DestinationOfNineLetters",
     false,
     [](World& w) { w.Portal("ninelettr"); },
     {Severity::Error, "portal.dat", 4, 64, "DOS name rules"}},
    {"DestinationWithSecondDot",
     false,
     [](World& w) { w.Portal("a.b.c"); },
     {Severity::Error, "portal.dat", 4, 64, "DOS name rules"}},
    {"DestinationWithoutSection",
     false,
     [](World& w) {
       // The map file has to exist, so that the missing section is the problem found and not a
       // missing file.
       w.fixture.WriteMap("lonely", 1);
       w.Portal("lonely");
     },
     {Severity::Error, "portal.dat", 4, 62, "no section for the map \"lonely\""}},
    {"SectionWithoutTerminator",
     false,
     [](World& w) {
       w.fixture.WriteMap("open", 1);
       w.Portal("open");
       w.tail = "//open\n5\n5\n";
     },
     {Severity::Error, "portal.dat", 7, 62, "no terminator"}},
    {"PaletteTooShort",
     false,
     [](World& w) {
       std::string text;
       // 255 lines of four numbers make 1020, and the last line adds three: 1023, one fewer than
       // 256 full lines hold.
       for (int n = 0; n < 255; ++n) {
         text += std::to_string(n) + ",1,2,3\r\n";
       }
       w.fixture.WriteFile("colors.pal", text + "255,1,2\r\n");
     },
     {Severity::Error, "colors.pal", 0, 62, "holds only 1023 numbers"}},
    {"FlagOverflows",
     true,
     [](World& w) { w.boundaryTail = "1e39\r\n"; },
     {Severity::Error, "boundary.lst", 0, 6, "cannot be read"}},
    {"FlagsBeyondTheTiles",
     false,
     [](World& w) { w.boundaryTail += "0\r\n1\r\n"; },
     {Severity::Warning, "boundary.lst", 0, 0, "flags are matched to tiles by place alone"}},
    {"SpacesAfterTheLastLineEnd",
     false,
     [](World& w) { w.boundaryTail += "  "; },
     {Severity::Error, "boundary.lst", 0, 62, "blanks after the last line end"}},
    {"MoreThan480Tiles",
     true,
     [](World& w) {
       // The fixture already has tiles 1 and 2, so counting from 3 to 481 makes 481 tiles, one
       // more than 480.
       for (int n = 3; n <= 481; ++n) {
         w.fixture.AddTile("t" + std::to_string(n), 7);
       }
     },
     {Severity::Warning, "tiles", 0, 0, "holds 481 tile files"}},
    {"TilesShareATime",
     false,
     [](World& w) {
       // The same time as the tile before it, and a name after that one's, so that the listing
       // keeps every number as it was.
       int twin = w.fixture.AddTile("wall2", 8);
       // In a world of its own this tile is number 3 and gets second 2, the time of wall. In the
       // shared world big and cut come before it as 3 and 4, so it is number 5 and shares the time
       // of cut.
       w.fixture.Folder().SetModified("gd/wander/tiles/wall2.grh", twin - 1);
     },
     {Severity::Warning, "tiles", 0, 0, "2 tile files share one modification time"}},
    {"HostNameNotDos",
     false,
     [](World& w) { w.fixture.WriteFile("maps/Long name.map", Lines(240, "1")); },
     {Severity::Warning, "maps/Long name.map", 0, 0, "not an 8.3 name"}},
    {"MapNoPortalLeadsTo",
     false,
     [](World& w) { w.fixture.WriteMap("extra", 1); },
     {Severity::Warning, "maps/extra.map", 0, 0, "no portal leads to this map"}},
    {"RowNotANumber",
     false,
     [](World& w) { w.Record("x", "5", "", ""); },
     {Severity::Warning, "portal.dat", 2, 0, "is not a number"}},
    {"PortalTwoCellsOff",
     false,
     [](World& w) { w.Record("-2", "5", "", ""); },
     {Severity::Warning, "portal.dat", 2, 0, "can never be reached"}},
    {"HeroStartsOnABlockingCell",
     false,
     [](World& w) {
       w.fixture.WriteMap("grass", 1, {{{8, 8}, "2"}});
     },
     {Severity::Warning, "maps/grass.map", 169, 0, "the hero starts on row 8, column 8"}},
};

// A diagnostic without a failure counts as error 0, the default in Expected. withLine is false
// where other cases in the same world move the lines.
bool Matches(const Diagnostic& d, const Expected& e, bool withLine) {
  int error = d.failure ? static_cast<int>(d.failure->Number()) : 0;
  return d.severity == e.severity && d.file == e.file && (!withLine || d.line == e.line) &&
         error == e.error && d.message.find(e.fragment) != std::string::npos;
}

class CheckProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CheckProblem, FindsTheOneProblemOfItsFixture) {
  // Given a sound world with one problem made in it.
  World world;
  GetParam().make(world);
  world.Finish();
  // When it is checked, then that problem is among what is found, at its place.
  CheckResult result = CheckWorld(world.fixture.DriveC());
  // One match is enough, since a problem may bring further findings with it.
  bool found = std::ranges::any_of(result.diagnostics, [&](const Diagnostic& d) {
    return Matches(d, GetParam().expected, true);
  });
  EXPECT_TRUE(found) << FormatText(result);
  // Also makes sure that a case expected to give a warning raises no error beside it.
  EXPECT_EQ(result.HasErrors(), GetParam().expected.severity == Severity::Error)
      << FormatText(result);
}

// GoogleTest finds this by the type's namespace and shows the case's name; without it a failure
// would print the raw bytes of the struct.
void PrintTo(const ProblemCase& problem, std::ostream* out) {
  *out << problem.name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckProblem, ::testing::ValuesIn(problemCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The baseline for the table: the fixture has no findings of its own, so what a case turns up
// comes from its change.
TEST(Check, SoundFixtureWorldHasNoProblems) {
  World world;
  world.Finish();
  CheckResult result = CheckWorld(world.fixture.DriveC());
  EXPECT_TRUE(result.diagnostics.empty()) << FormatText(result);
}

TEST(Check, FindsEveryProblemOfAWorldThatHoldsThemAll) {
  World world;
  for (const ProblemCase& problem : problemCases) {
    // Cases marked alone are passed over here and again in the loop below, which must look for
    // just the problems that were made.
    if (!problem.alone) {
      problem.make(world);
    }
  }
  world.Finish();
  CheckResult result = CheckWorld(world.fixture.DriveC());
  for (const ProblemCase& problem : problemCases) {
    if (problem.alone) {
      continue;
    }
    bool found = std::ranges::any_of(result.diagnostics, [&](const Diagnostic& d) {
      return Matches(d, problem.expected, false);
    });
    // Does not stop at the first miss, so one run names each problem that was not found.
    EXPECT_TRUE(found) << problem.name << " not found in:\n" << FormatText(result);
  }
}

TEST(Check, WritesNothingIntoTheWorld) {
  World world;
  world.Finish();
  // The result is of no interest here, only what the check leaves in the folder.
  CheckWorld(world.fixture.DriveC());
  EXPECT_FALSE(fs::exists(world.fixture.GameFolder() / "tile.lst"));
  // Both spellings are looked for because a host file system may tell upper from lower case.
  EXPECT_FALSE(fs::exists(world.fixture.GameFolder() / "TILE.LST"));
}

TEST(CheckProgram, SaysInOneLineWhatItCheckedOnTheBundledWorld) {
  testing::ProcessResult run = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "check", "--drive-c", testing::BundledDriveC().string()});
  EXPECT_EQ(run.exitStatus, 0);
  // The whole output is compared, so a change to the bundled world's maps, tiles or portals needs
  // new numbers here and in the test below.
  EXPECT_EQ(run.output, "7 maps, 55 tiles, 26 portals: no problems\n");
  EXPECT_EQ(run.errors, "");
}

TEST(CheckProgram, NamesTheWorldItChecksAndSendsSourcesToBuild) {
  // Given a folder of world sources, as new writes them.
  testing::TempFolder folder;
  fs::path src = folder.Path() / "myworld";
  // An assertion, because the cases below mean nothing without the sources.
  ASSERT_EQ(testing::RunProgram({WANDER_TOOLS_BINARY, "new", src.string()}).exitStatus, 0);
  // Repeats the path just as it was given, since the advice is compared word for word.
  std::string build = "\"wander-tools build " + src.string() + " -o DRIVE\"";
  struct Case {
    std::vector<std::string> options;
    int exitStatus;
    std::string output;
  };
  const Case cases[] = {
      // Without a world named, the bundled one is checked, and the report says so.
      {{},
       0,
       "the bundled world, " + (testing::BundledDriveC() / "gd" / "wander").string() +
           " (--drive-c DIR checks the world built into DIR):\n7 maps, 55 tiles, 26 portals: "
           "no problems\n"},
      {{"--drive-c", src.string()},
       1,
       "world: error: " + src.string() +
           " holds world sources (tiles.manifest), not a built world: build it with " + build +
           ", then check DRIVE\n0 maps, 0 tiles, 0 portals: 1 error, 0 warnings\n"},
      {{"--game-dir", src.string()},
       1,
       "world: error: " + src.string() +
           " holds world sources (tiles.manifest), not a built world: build it with " + build +
           ", then check DRIVE\n0 maps, 0 tiles, 0 portals: 1 error, 0 warnings\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{WANDER_TOOLS_BINARY, "check"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    testing::ProcessResult run = testing::RunProgram(arguments);
    // Names the option in a failure's output, as the cases share the same two expectations.
    SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0]);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(CheckProgram, ExitsWithOneAndWritesJsonForABrokenWorld) {
  World world;
  world.Portal("nosuch");
  world.Finish();
  testing::ProcessResult run = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "check", "--json", "--drive-c", world.fixture.DriveC().string()});
  EXPECT_EQ(run.exitStatus, 1);
  nlohmann::json report = nlohmann::json::parse(run.output);
  EXPECT_EQ(report["errors"], 1);
  // Stops the test unless there is exactly one diagnostic, before the first is taken below.
  ASSERT_EQ(report["diagnostics"].size(), 1u);
  const nlohmann::json& problem = report["diagnostics"][0];
  EXPECT_EQ(problem["file"], "portal.dat");
  EXPECT_EQ(problem["line"], 4);
  EXPECT_EQ(problem["error"]["number"], 53);
  EXPECT_EQ(problem["error"]["message"], "File not found");
  EXPECT_EQ(problem["error"]["report"], "File not found in module GAME     at address 0220:0010");
}

TEST(CheckProgram, WarningsAloneExitWithZero) {
  World world;
  // The portal file is written without a portal to this map, which gives a warning and no error.
  world.fixture.WriteMap("extra", 1);
  world.Finish();
  testing::ProcessResult run = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "check", "--drive-c", world.fixture.DriveC().string()});
  // The exit status follows the errors alone: the same command gives 1 for the broken world above.
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output,
            "maps/extra.map: warning: no portal leads to this map from grass: the game never "
            "shows it\n1 map, 2 tiles, 0 portals: 0 errors, 1 warning\n");
}

}  // namespace
}  // namespace wander::tools

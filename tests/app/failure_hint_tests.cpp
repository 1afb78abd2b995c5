// The lines on standard error beside a failure's report: the cause a maker can mend, and line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/game_run.hpp"
#include "support/process.hpp"

namespace wander::testing {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes with every CR LF turned into LF alone.
std::string LoneLineFeeds(std::string bytes) {
  std::erase(bytes, '\r');
  return bytes;
}

// A world of one map whose portal at row 7, column 8 is one step up from the start.
void MakeWorld(FixtureWorld& world, const std::string& destination) {
  world.AddTile("grass", 20);
  world.WriteMap("grass", 1);
  world.WritePortals("A remark before the sections\n//grass\n7\n8\n" + destination +
                     "\nNOSTAY\n\\\\\n");
}

ProcessResult Play(const FixtureWorld& world, const std::string& keys) {
  return RunProgram(
      {WANDER_BINARY, "--drive-c", world.DriveC().string(), "--headless", "--keys", keys});
}

TEST(FailureHint, ADestinationThatCannotBeOpenedIsNamedWithThePortalLineItCameFrom) {
  const struct {
    std::string destination;
    int status;
    std::string cause;  // what the line says of the name, before the portal
  } cases[] = {
      // Nine letters and more: the name rules refuse it before any file is opened.
      {"forestland", 64,
       "Bad file name: the name maps\\forestland.map breaks the rules of DOS names"},
      {"cave.x.y", 64, "Bad file name: the name maps\\cave.x.y breaks the rules of DOS names"},
      // A blank is a character of the name: the file is looked for, and is not there.
      {"wo ods", 53, "File not found: C:\\GD\\WANDER\\MAPS\\WO ODS.MAP (on the host "},
  };
  for (const auto& c : cases) {
    FixtureWorld world;
    MakeWorld(world, c.destination);
    ProcessResult run = Play(world, "up,esc");
    EXPECT_EQ(run.exitStatus, c.status) << c.destination;
    std::string portal = ", for the map \"" + c.destination +
                         "\" of a portal of grass, at line 5 of C:\\GD\\WANDER\\PORTAL.DAT (on "
                         "the host " +
                         (world.GameFolder() / "portal.dat").string() + "); wander-tools check";
    EXPECT_EQ(run.errors.rfind("wander: " + c.cause, 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(portal), std::string::npos) << run.errors;
    // The tile drawn last is not the file in question.
    EXPECT_EQ(run.errors.find("GRASS.GRH"), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
}

TEST(FailureHint, LoneLineFeedsAreNamedAfterTheFailureAndWarnedOfBeforePlay) {
  const struct {
    std::string file;     // the file saved with LF alone
    std::string dosName;  // as the lines name it
    int status;           // the game's own end, the same as without the hint
    bool warnedAtStart;
  } cases[] = {
      {"maps/grass.map", "C:\\GD\\WANDER\\MAPS\\GRASS.MAP", 6, false},
      {"portal.dat", "C:\\GD\\WANDER\\PORTAL.DAT", 62, true},
      {"colors.pal", "C:\\GD\\WANDER\\COLORS.PAL", 62, false},
      {"boundary.lst", "C:\\GD\\WANDER\\BOUNDARY.LST", 0, true},
  };
  for (const auto& c : cases) {
    FixtureWorld world;
    MakeWorld(world, "grass");
    world.WriteFile(c.file, LoneLineFeeds(ReadBytes(world.GameFolder() / c.file)));
    ProcessResult run = Play(world, "x,esc");
    EXPECT_EQ(run.exitStatus, c.status) << c.file;
    std::string named = c.dosName + " (on the host " + (world.GameFolder() / c.file).string() +
                        "): lines end with LF alone";
    std::string check = "wander-tools check --drive-c " + world.DriveC().string();
    std::string warning = "wander: warning: " + named;
    EXPECT_EQ(run.errors.rfind(warning, 0) == 0, c.warnedAtStart) << run.errors;
    if (c.status != 0) {
      // The hint is the last line, after the pointer to the failing file.
      std::string last = run.errors.substr(run.errors.rfind("wander: "));
      EXPECT_EQ(last.rfind("wander: " + named, 0), 0u) << run.errors;
      EXPECT_NE(last.find(check + " names each such file\n"), std::string::npos) << last;
    }
  }
  // A world without lone line feeds is told of none.
  FixtureWorld whole;
  MakeWorld(whole, "");
  whole.WriteFile("colors.pal", "1");
  ProcessResult run = Play(whole, "esc");
  EXPECT_EQ(run.exitStatus, 62);
  EXPECT_EQ(run.errors.find("LF alone"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace wander::testing

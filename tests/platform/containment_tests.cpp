// Containment: no name the game is given by its world (a portal's destination map, a name of
// "tile.lst") reaches a host file outside the drive folder, whether through "..", an absolute
// path, another drive or a host link; links that stay inside the drive are followed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/errors.hpp"
#include "support/fault_run.hpp"
#include "support/grh_bytes.hpp"
#include "support/temp_folder.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;
using runtime::ErrorNumber;

constexpr int GrassAttribute = 10;
constexpr int SecretAttribute = 99;

// A world with the map grass, a portal just above the hero's start to the destination given,
// and the map forest; beside the drive folder, outside it, a secret map and a secret tile that
// would load if the game could open them.
class Containment : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", GrassAttribute);
    world.WriteMap("grass", 1);
    world.WriteMap("forest", 1);
    std::string map;
    for (int cell = 0; cell < 240; ++cell) {
      map += "1\r\n";
    }
    outside.Write("secret.map", map);
    outside.Write("maps/forest.map", map);
    outside.Write("secret.grh", GrhBytes(128, 16, std::string(256, char{SecretAttribute})));
  }

  // Plays one step up through a portal to the destination.
  GameRun StepThroughPortalTo(const std::string& destination) {
    world.WritePortals("//grass\n7\n8\n" + destination + "\n\n\\\\\n//" + destination + "\n\\\\\n");
    return RunGame(world.DriveC(), "up,esc");
  }

  // The host path of an outside file, written with DOS separators.
  std::string OutsideDos(const std::string& name) const {
    std::string path = (outside.Path() / name).string();
    for (char& c : path) {
      c = c == '/' ? '\\' : c;
    }
    return path;
  }

  FixtureWorld world;
  TempFolder outside;
};

TEST_F(Containment, NoPortalDestinationOpensAMapOutsideTheDrive) {
  // The drive's root is three folders above "maps": a fourth ".." would leave the drive.
  fs::create_symlink(outside.Path() / "secret.map", world.GameFolder() / "maps/link.map");
  fs::create_symlink(fs::relative(outside.Path() / "secret.map", world.GameFolder() / "maps"),
                     world.GameFolder() / "maps/rel.map");
  fs::create_symlink(outside.Path() / "maps", world.GameFolder() / "maps2");
  struct Case {
    std::string destination;
    int expectedEnd;
    const char* what;
  };
  const Case cases[] = {
      {"..\\..\\..\\..\\secret.map", static_cast<int>(ErrorNumber::BadFileName),
       "up past the root"},
      {"../../../../secret.map", static_cast<int>(ErrorNumber::BadFileName),
       "up past the root with slashes"},
      {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\secret.map",
       static_cast<int>(ErrorNumber::BadFileName), "far up past the root"},
      // Below "maps\" an absolute host path is only a path inside the drive.
      {OutsideDos("secret.map"), static_cast<int>(ErrorNumber::PathNotFound),
       "an absolute host path with backslashes"},
      {(outside.Path() / "secret.map").string(), static_cast<int>(ErrorNumber::PathNotFound),
       "an absolute host path"},
      {"\\secret.map", static_cast<int>(ErrorNumber::FileNotFound), "a leading separator"},
      {"d:\\secret.map", static_cast<int>(ErrorNumber::BadFileName), "another drive"},
      {"c:secret.map", static_cast<int>(ErrorNumber::BadFileName), "a drive in the middle"},
      {"link", static_cast<int>(ErrorNumber::FileNotFound), "a link out of the drive"},
      {"rel", static_cast<int>(ErrorNumber::FileNotFound), "a relative link out of the drive"},
      {"..\\maps2\\forest", static_cast<int>(ErrorNumber::PathNotFound),
       "a folder link out of the drive"},
  };
  for (const Case& c : cases) {
    GameRun run = StepThroughPortalTo(c.destination);
    EXPECT_EQ(EndNumber(run), c.expectedEnd) << c.what << ": " << c.destination << run.output;
  }
}

TEST_F(Containment, LinksThatStayInsideTheDriveAreFollowed) {
  fs::create_symlink("forest.map", world.GameFolder() / "maps/alias.map");
  fs::create_symlink("maps", world.GameFolder() / "more");
  fs::create_symlink(world.GameFolder() / "maps/forest.map", world.DriveC() / "top.map");
  for (const std::string destination : {"alias", "..\\more\\forest.map", "..\\..\\..\\top.map"}) {
    GameRun run = StepThroughPortalTo(destination);
    EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << destination << run.output;
    EXPECT_EQ(run.state.currentMap, destination);
  }
}

TEST_F(Containment, NoNameOfTheTileListOpensAPictureOutsideTheDrive) {
  // Given a tile list the game cannot rewrite, as a read-only folder leaves it, whose first name
  // reaches for the secret picture.
  fs::create_symlink(outside.Path() / "secret.grh", world.GameFolder() / "tiles/link.grh");
  struct Case {
    std::string name;
    int expectedEnd;
  };
  const Case cases[] = {
      {"..\\..\\..\\..\\secret.grh", static_cast<int>(ErrorNumber::BadFileName)},
      {"../../../../secret.grh", static_cast<int>(ErrorNumber::BadFileName)},
      {OutsideDos("secret.grh"), static_cast<int>(ErrorNumber::PathNotFound)},
      {"d:\\secret.grh", static_cast<int>(ErrorNumber::BadFileName)},
      {"link.grh", static_cast<int>(ErrorNumber::FileNotFound)},
  };
  for (const Case& c : cases) {
    world.WriteFile("TILE.LST", c.name + "\r\n");
    FaultScript script;
    script.keys = "esc";
    script.refusals.writes = true;
    GameRun run = RunWithFaults(world.DriveC(), std::move(script));
    EXPECT_EQ(EndNumber(run), c.expectedEnd) << c.name << run.output;
    EXPECT_NE(CellAttribute(run.video, 0, 0), SecretAttribute) << c.name;
  }
}

TEST_F(Containment, TheTileListIsNeverWrittenThroughALinkOutOfTheDrive) {
  // A "tile.lst" of the game folder that links to a file outside, under the DOS name itself or
  // under a name that differs in case.
  outside.Write("victim.txt", "untouched");
  world.WritePortals("//grass\n\\\\\n");
  for (const std::string hostName : {"TILE.LST", "tile.lst"}) {
    fs::path link = world.GameFolder() / hostName;
    fs::create_symlink(outside.Path() / "victim.txt", link);
    GameRun run = RunGame(world.DriveC(), "esc");
    EXPECT_EQ(outside.Read("victim.txt"), "untouched") << hostName;
    if (hostName == "TILE.LST") {
      // The list cannot be written under its name, and the link is not read either.
      EXPECT_NE(run.output.find("Access denied"), std::string::npos) << run.output;
      EXPECT_EQ(EndNumber(run), static_cast<int>(ErrorNumber::FileNotFound)) << run.output;
      ASSERT_TRUE(run.result.error);
      EXPECT_EQ(run.result.error->FailingRoutine(), runtime::Routine::LoadTileCatalogue);
    } else {
      // The list is made beside the link, under the DOS name, and the game plays.
      EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << run.output;
      EXPECT_EQ(CellAttribute(run.video, 0, 0), GrassAttribute);
    }
    fs::remove(link);
    fs::remove(world.GameFolder() / "TILE.LST");
  }
}

// Every file below a folder with its bytes, to see that nothing there changed.
std::string Snapshot(const fs::path& folder) {
  std::string listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    listing += entry.path().string();
    if (entry.is_regular_file() && !entry.is_symlink()) {
      std::ifstream in(entry.path(), std::ios::binary);
      listing += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    listing += "\n";
  }
  return listing;
}

TEST_F(Containment, TheTileListReplacesALinkOrAHardLinkAndNeverWritesThroughIt) {
  // Given TILE.LST as a link to a map, as a link to a file of a wide drive that the game cannot
  // name, and as a hard link to a file outside the drive.
  world.WritePortals("//grass\n\\\\\n");
  world.Folder().Write(".profile", "the user's profile");
  outside.Write("victim.txt", "untouched");
  std::string map = world.Folder().Read("gd/wander/maps/grass.map");
  fs::path list = world.GameFolder() / "TILE.LST";
  struct Case {
    std::function<void()> make;
    const char* what;
  };
  const Case cases[] = {
      {[&] { fs::create_symlink("maps/grass.map", list); }, "a link to a map"},
      {[&] { fs::create_symlink("../../.profile", list); }, "a link to a name the game cannot see"},
      {[&] { fs::create_hard_link(outside.Path() / "victim.txt", list); }, "a hard link out"},
  };
  for (const Case& c : cases) {
    fs::remove(list);
    c.make();
    GameRun run = RunGame(world.DriveC(), "esc");
    EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << c.what << run.output;
    EXPECT_EQ(CellAttribute(run.video, 0, 0), GrassAttribute) << c.what;
    EXPECT_FALSE(fs::is_symlink(list)) << c.what;
    EXPECT_EQ(world.Folder().Read("gd/wander/TILE.LST"), "GRASS.GRH\r\n") << c.what;
  }
  EXPECT_EQ(world.Folder().Read("gd/wander/maps/grass.map"), map);
  EXPECT_EQ(world.Folder().Read(".profile"), "the user's profile");
  EXPECT_EQ(outside.Read("victim.txt"), "untouched");
}

TEST_F(Containment, AFolderSwappedForALinkOutDuringStartsNeverCarriesAReadOrAWriteOut) {
  // Given, outside, a copy of the game folder whose tile is the secret colour and which has no
  // tile list; a swapper puts a link to it in the place of the game folder and back, again and
  // again, while games start.
  world.WritePortals("//grass\n\\\\\n");
  fs::path decoy = outside.MakeFolder("wander");
  fs::copy(world.GameFolder(), decoy, fs::copy_options::recursive);
  outside.Write("wander/tiles/grass.grh", GrhBytes(128, 16, std::string(256, char{SecretAttribute})));
  std::string before = Snapshot(outside.Path());
  fs::path game = world.GameFolder();
  fs::path aside = world.DriveC() / "gd" / "real";
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    std::error_code ignored;
    // The swaps come at moments that differ from run to run: some starts play through, others
    // meet the link at one step or another.
    unsigned step = 0;
    while (!stop) {
      step = step * 1103515245u + 12345u;
      fs::rename(game, aside, ignored);
      fs::create_directory_symlink(decoy, game, ignored);
      std::this_thread::sleep_for(std::chrono::microseconds(step % 1500));
      fs::remove(game, ignored);
      fs::rename(aside, game, ignored);
      std::this_thread::sleep_for(std::chrono::microseconds((step >> 8) % 8000));
    }
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int runs = 0;
  int played = 0;
  while (std::chrono::steady_clock::now() < until) {
    GameRun run = RunGame(world.DriveC(), "esc");
    ++runs;
    played += run.result.end == session::SessionEnd::Esc ? 1 : 0;
    EXPECT_NE(CellAttribute(run.video, 0, 0), SecretAttribute) << "run " << runs;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(Snapshot(outside.Path()), before) << "after " << runs << " runs";
  EXPECT_GT(runs, 10);
  std::cout << runs << " runs, " << played << " played\n";
}

}  // namespace
}  // namespace wander::testing

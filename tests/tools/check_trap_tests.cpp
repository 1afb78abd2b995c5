// Tests of the traps wander-tools check finds at their cause: moved tile numbers (and restamp,
// which mends them), line ends, a landing on a blocking cell, a short boundary.lst and pictures
// that are not 16 x 16.
#include <gtest/gtest.h>

#include <filesystem>

#include "check/check.hpp"
#include "sources/tile_list.hpp"
#include "support/game_run.hpp"
#include "support/grh_bytes.hpp"
#include "support/process.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::FixtureWorld;

// The diagnostics of a file whose message holds a fragment.
std::vector<Diagnostic> About(const CheckResult& result, const std::string& file,
                              const std::string& fragment = "") {
  std::vector<Diagnostic> found;
  for (const Diagnostic& d : result.diagnostics) {
    if (d.file == file && d.message.find(fragment) != std::string::npos) {
      found.push_back(d);
    }
  }
  return found;
}

// A copy of the bundled world, with its tile.lst from the build.
class BundledCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopyDrive(testing::BundledDriveC(), folder_.Path());
    // The copy leaves out the tile list, which these tests compare with.
    fs::copy_file(testing::BundledDriveC() / "gd/wander/tile.lst",
                  folder_.Path() / "gd/wander/tile.lst", fs::copy_options::overwrite_existing);
  }
  fs::path Drive() const { return folder_.Path(); }
  std::string Tile(const std::string& name) const { return "gd/wander/tiles/" + name; }
  // Saves a tile anew, as an editor does: now its file is the newest.
  void Touch(const std::string& name) const {
    fs::last_write_time(Drive() / Tile(name), fs::file_time_type::clock::now());
  }
  testing::TempFolder folder_;
};

TEST_F(BundledCopy, ATouchedTileIsNamedWithTheMapsItChangesAndRestampMendsIt) {
  // Given rock.grh saved anew: the newest file, so numbered last.
  Touch("rock.grh");
  CheckResult result = CheckWorld(Drive());
  auto rock = About(result, "tiles",
                    "tile ROCK.GRH was number 27 in the world's last tile.lst "
                    "and is now number 55");
  ASSERT_EQ(rock.size(), 1u) << FormatText(result);
  EXPECT_EQ(rock[0].severity, Severity::Error);
  EXPECT_NE(rock[0].message.find("maps/grass.map (3 cells)"), std::string::npos);
  EXPECT_NE(rock[0].message.find("which will show STUMP.GRH instead"), std::string::npos);
  EXPECT_EQ(About(result, "tiles", "29 tile numbers moved").size(), 1u) << FormatText(result);
  EXPECT_TRUE(result.HasErrors());

  // When restamped, then the world is clean again.
  RestampReport mended = Restamp(Drive(), {});
  EXPECT_EQ(mended.error, "");
  EXPECT_EQ(mended.stamped, 55);
  CheckResult after = CheckWorld(Drive());
  EXPECT_TRUE(after.diagnostics.empty()) << FormatText(after);
}

TEST_F(BundledCopy, AWorldCopiedWithoutDatesIsToldAndRestampMendsIt) {
  // Given every tile file with the time of the copy, as cp -r leaves them (each a second apart
  // in the copy's order, the order of names).
  int second = 1700000000;
  for (const auto& entry : fs::directory_iterator(Drive() / "gd/wander/tiles")) {
    if (entry.is_regular_file()) {
      folder_.SetModified(Tile(entry.path().filename().string()), second);
    }
  }
  CheckResult result = CheckWorld(Drive());
  EXPECT_FALSE(About(result, "tiles", "tile numbers moved since the world's last tile.lst").empty())
      << FormatText(result);
  EXPECT_TRUE(result.HasErrors());

  EXPECT_EQ(Restamp(Drive(), {}).error, "");
  CheckResult after = CheckWorld(Drive());
  EXPECT_TRUE(after.diagnostics.empty()) << FormatText(after);
}

TEST_F(BundledCopy, TheManifestOfTheSourcesGivesTheOrderWhenTileLstIsGone) {
  Touch("rock.grh");
  fs::remove(Drive() / "gd/wander/tile.lst");
  fs::path sources = fs::path(WANDER_SOURCE_DIR) / "data" / "world";
  CheckResult result = CheckWorld(Drive(), sources);
  EXPECT_EQ(About(result, "tiles", "tile ROCK.GRH was number 27 in the manifest").size(), 1u)
      << FormatText(result);
  EXPECT_EQ(Restamp(Drive(), sources).error, "");
  EXPECT_TRUE(CheckWorld(Drive(), sources).diagnostics.empty());
}

TEST_F(BundledCopy, LfLineEndsInEachTextFileAreOneErrorAtTheirCause) {
  struct Case {
    const char* file;
    bool mixed;  // only the first line end made an LF
  };
  const Case cases[] = {{"boundary.lst", false},   {"colors.pal", false}, {"portal.dat", false},
                        {"maps/grass.map", false}, {"portal.dat", true},  {"colors.pal", true}};
  for (const Case& c : cases) {
    SetUp();
    fs::path file = Drive() / "gd/wander" / c.file;
    std::string bytes = folder_.Read("gd/wander/" + std::string(c.file));
    std::string changed;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bool first = changed.find('\n') == std::string::npos;
      if (bytes[i] == '\r' && (!c.mixed || first)) {
        continue;
      }
      changed += bytes[i];
    }
    folder_.Write("gd/wander/" + std::string(c.file), changed);
    CheckResult result = CheckWorld(Drive());
    auto told = About(result, c.file);
    ASSERT_EQ(told.size(), 1u) << c.file << ":\n" << FormatText(result);
    EXPECT_EQ(told[0].severity, Severity::Error);
    EXPECT_NE(told[0].message.find(c.mixed ? "line ends are mixed" : "lines end with LF alone"),
              std::string::npos)
        << told[0].message;
    EXPECT_EQ(told[0].line, 1);
  }
}

TEST(CheckTraps, APortalLandingOnABlockingCellIsToldAtThePortalsLine) {
  // Given a portal off the top of grass into a map of walls, entered at its bottom row.
  FixtureWorld fixture;
  fixture.AddTile("grass", 2);
  fixture.AddTile("wall", 4, "1");
  fixture.WriteMap("grass", 1);
  fixture.WriteMap("walled", 2, {{{0, 5}, "1"}});
  fixture.WritePortals("//grass\n-1\n5\nwalled\nNOSTAY\n\\\\\n//walled\n\\\\\n");
  CheckResult result = CheckWorld(fixture.DriveC());
  auto landing = About(result, "portal.dat", "a blocking cell");
  ASSERT_EQ(landing.size(), 1u) << FormatText(result);
  EXPECT_EQ(landing[0].line, 2);
  EXPECT_EQ(landing[0].severity, Severity::Warning);
  EXPECT_NE(landing[0].message.find("leaves the hero on row 11, column 5 of walled"),
            std::string::npos)
      << landing[0].message;
}

TEST(CheckTraps, AShortBoundaryListNamesTheTilesThatBecomePassable) {
  FixtureWorld fixture;
  fixture.AddTile("grass", 2);
  fixture.AddTile("wall", 4, "1");
  fixture.AddTile("lava", 5, "1");
  fixture.WriteMap("grass", 1);
  fixture.WritePortals("//grass\n\\\\\n");
  fixture.WriteFile("boundary.lst", "0\r\n");
  CheckResult result = CheckWorld(fixture.DriveC());
  auto told = About(result, "boundary.lst", "holds 1 flags for 3 tiles");
  ASSERT_EQ(told.size(), 1u) << FormatText(result);
  EXPECT_NE(told[0].message.find("2 WALL.GRH, 3 LAVA.GRH"), std::string::npos) << told[0].message;
}

TEST(CheckTraps, PicturesThatAreNot16By16AreTold) {
  FixtureWorld fixture;
  fixture.AddTile("grass", 2);
  fixture.AddTile("big", 3);
  fixture.WriteFile("tiles/big.grh", testing::GrhBytes(20 * 8, 20, std::string(400, '\3')));
  fixture.WriteFile("tiles/chars/ashlt.grh", testing::GrhBytes(8 * 8, 8, std::string(64, '\3')));
  fixture.WriteMap("grass", 1);
  fixture.WritePortals("//grass\n\\\\\n");
  CheckResult result = CheckWorld(fixture.DriveC());
  EXPECT_EQ(About(result, "tiles/big.grh", "tile 2 is 20 x 20 pixels, not 16 x 16").size(), 1u)
      << FormatText(result);
  EXPECT_EQ(About(result, "tiles/chars/ashlt.grh", "is 8 x 8 pixels").size(), 1u)
      << FormatText(result);
}

TEST(CheckTraps, TheProgramTakesTheGameFolderItself) {
  FixtureWorld fixture;
  fixture.AddTile("grass", 2);
  fixture.WriteMap("grass", 1);
  fixture.WritePortals("//grass\n\\\\\n");
  testing::ProcessResult run = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "check", "--game-dir", fixture.GameFolder().string()});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, "1 map, 1 tile, 0 portals: no problems\n");
}

}  // namespace
}  // namespace wander::tools

// Tests of the kept tile order across the program and the tools: a start that finds the tiles
// moved warns and keeps the order it had, restamp mends by it and --accept keeps the new one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::RunProgram;

// A copy of the bundled world as cp -r makes it: tile.lst and all.
class CopiedWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopyDrive(testing::BundledDriveC(), folder_.Path());
    fs::copy_file(testing::BundledDriveC() / "gd/wander/tile.lst", Game() / "tile.lst");
  }
  fs::path Game() const { return folder_.Path() / "gd/wander"; }
  fs::path Kept() const { return Game() / ".wander-tiles"; }
  ProcessResult Start() const {
    return RunProgram(
        {WANDER_BINARY, "--headless", "--drive-c", folder_.Path().string(), "--keys", "esc"});
  }
  ProcessResult Tools(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), WANDER_TOOLS_BINARY);
    arguments.insert(arguments.end(), {"--drive-c", folder_.Path().string()});
    return RunProgram(arguments);
  }
  // Every tile file with the time of a copy that does not keep them: a second apart, by name.
  void LoseTimes() const {
    int second = 1700000000;
    for (const auto& entry : fs::directory_iterator(Game() / "tiles")) {
      if (entry.is_regular_file()) {
        folder_.SetModified("gd/wander/tiles/" + entry.path().filename().string(), second++);
      }
    }
  }
  std::string ReadKept() const { return folder_.Read("gd/wander/.wander-tiles"); }
  testing::TempFolder folder_;
};

TEST_F(CopiedWorld, AStartWarnsOfMovedTilesUntilRestampMendsThem) {
  // Given a copy that lost its times, started before any order was kept: tile.lst has it.
  LoseTimes();
  ProcessResult first = Start();
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_NE(first.errors.find("wander: warning: the tile files "), std::string::npos)
      << first.errors;
  EXPECT_NE(first.errors.find(" more are in another order than at the last start"),
            std::string::npos)
      << first.errors;
  EXPECT_NE(first.errors.find("wander-tools restamp --drive-c " + folder_.Path().string()),
            std::string::npos)
      << first.errors;
  // The order kept is the one before the copy, tile.lst's, though the game rewrote tile.lst.
  std::string kept = ReadKept();
  EXPECT_EQ(kept.substr(0, 30), "GRASS.GRH\nGRASS2.GRH\nGRASS3.GR");
  EXPECT_NE(folder_.Read("gd/wander/tile.lst").substr(0, 9), "GRASS.GRH");

  // A second start still warns and still keeps that order.
  EXPECT_EQ(Start().errors, first.errors);
  EXPECT_EQ(ReadKept(), kept);
  ProcessResult check = Tools({"check"});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.output.find("in the world's kept tile order (.wander-tiles)"), std::string::npos)
      << check.output;

  // When restamped, check finds no problem and a start warns of nothing and writes no order.
  ProcessResult restamp = Tools({"restamp"});
  EXPECT_EQ(restamp.exitStatus, 0) << restamp.errors;
  EXPECT_NE(restamp.output.find("in the order of .wander-tiles"), std::string::npos)
      << restamp.output;
  check = Tools({"check"});
  EXPECT_NE(check.output.find("no problems"), std::string::npos) << check.output;
  EXPECT_EQ(ReadKept(), kept);
  struct stat before {};
  ASSERT_EQ(::stat(Kept().c_str(), &before), 0);
  ProcessResult mended = Start();
  EXPECT_EQ(mended.exitStatus, 0);
  EXPECT_EQ(mended.errors, "");
  struct stat after {};
  ASSERT_EQ(::stat(Kept().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(CopiedWorld, ATileSavedAnewIsNamedAloneAndAcceptKeepsTheNewOrder) {
  ASSERT_EQ(Start().errors, "");
  ASSERT_TRUE(fs::exists(Kept()));
  // Given rock.grh saved anew, as an editor does: the newest file, so numbered last.
  fs::last_write_time(Game() / "tiles/rock.grh", fs::file_time_type::clock::now());
  ProcessResult moved = Start();
  EXPECT_NE(moved.errors.find("warning: the tile file ROCK.GRH is in another order"),
            std::string::npos)
      << moved.errors;

  ProcessResult accept = Tools({"restamp", "--accept"});
  EXPECT_EQ(accept.exitStatus, 0) << accept.errors;
  EXPECT_NE(accept.output.find("kept the present order of 55 tile files"), std::string::npos)
      << accept.output;
  EXPECT_TRUE(ReadKept().ends_with("ROCK.GRH\n"));
  EXPECT_EQ(Start().errors, "");
}

TEST_F(CopiedWorld, NewAndRemovedTilesAreNoMoveAndTheKeptOrderFollowsThem) {
  ASSERT_EQ(Start().errors, "");
  fs::remove(Game() / "tiles/rock.grh");
  fs::copy_file(Game() / "tiles/grass.grh", Game() / "tiles/newgrass.grh");
  ProcessResult changed = Start();
  EXPECT_EQ(changed.errors.find("warning: the tile"), std::string::npos) << changed.errors;
  std::string kept = ReadKept();
  EXPECT_EQ(kept.find("ROCK.GRH"), std::string::npos);
  EXPECT_TRUE(kept.ends_with("NEWGRASS.GRH\n")) << kept;
}

}  // namespace
}  // namespace wander::tools

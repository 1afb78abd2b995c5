// A full file system: the tile list, the state file and the screenshot that cannot be written
// keep their old contents whole, and no scratch file is left behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fault_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;
using runtime::ErrorNumber;

// A small file system of its own, full to the last byte. Mounting needs the right to; without it
// the test skips, except under CI, where it fails.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", disk.Path().c_str(), "tmpfs", 0, "size=512k") != 0) {
      std::string why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << "CI runs the full-disk tests, but " << why;
      }
      GTEST_SKIP() << why;
    }
    mounted = true;
    BuildFaultWorld(world);
    CopyDrive(world.DriveC(), disk.Path());
  }
  void TearDown() override {
    if (mounted) {
      ::umount2(disk.Path().c_str(), MNT_DETACH);
    }
  }
  void Fill() {
    std::ofstream filler(disk.Path() / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
  }
  // The names of the game folder that start with a dot: scratch files left behind.
  std::vector<std::string> Scratch() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.Path() / "gd/wander")) {
      if (entry.path().filename().string().starts_with('.')) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  TempFolder disk;
  bool mounted = false;
  FixtureWorld world;
};

TEST_F(FullDisk, TheTileListThatCannotBeWrittenLeavesTheOldListWhole) {
  // Given an old list of the two tiles on a disk with no byte left.
  std::string old = "GRASS.GRH\r\nSAND.GRH\r\n";
  std::ofstream(disk.Path() / "gd/wander/TILE.LST", std::ios::binary) << old;
  Fill();
  GameRun run = RunGame(disk.Path(), "up,esc");
  EXPECT_NE(run.output.find("Access denied"), std::string::npos) << run.output;
  EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << run.output;
  EXPECT_EQ(run.state.currentMap, "forest");
  std::ifstream in(disk.Path() / "gd/wander/TILE.LST", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  EXPECT_TRUE(Scratch().empty());
}

TEST_F(FullDisk, WithoutAnOldListTheRunEndsWithFileNotFoundAndNothingHalfWritten) {
  Fill();
  GameRun run = RunGame(disk.Path(), "esc");
  EXPECT_NE(run.output.find("Access denied"), std::string::npos) << run.output;
  ExpectFailure(run, ErrorNumber::FileNotFound, "no list");
  EXPECT_FALSE(fs::exists(disk.Path() / "gd/wander/TILE.LST"));
  EXPECT_TRUE(Scratch().empty());
}

TEST_F(FullDisk, AStateFileThatCannotBeWrittenKeepsTheOldOneAndFailsTheRun) {
  fs::path state = disk.Path() / "state.json";
  std::ofstream(state) << "old";
  fs::path shot = disk.Path() / "shot.png";
  std::ofstream(shot) << "old";
  TempFolder writable;
  CopyDrive(world.DriveC(), writable.Path());
  Fill();
  ProcessResult run =
      RunProgram({WANDER_BINARY, "--drive-c", writable.Path().string(), "--headless", "--keys",
                  "esc", "--state", state.string(), "--screenshot", shot.string()});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors.find(state.string() + ": No space left on device"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find(shot.string() + ": No space left on device"), std::string::npos)
      << run.errors;
  std::ifstream stateIn(state);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stateIn), {}), "old");
  std::ifstream shotIn(shot);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shotIn), {}), "old");
}

}  // namespace
}  // namespace wander::testing

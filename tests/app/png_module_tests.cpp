// The game maps libpng only to write a picture, from the PNG module beside the program; a run
// that writes none, and a module that is missing or broken, as a user meets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/png_image.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

class PngModule : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
  }

  std::vector<std::string> Run(const std::string& program, std::vector<std::string> extra) {
    std::vector<std::string> args = {program,   "--headless", "--drive-c", world.DriveC().string(),
                                     "--clock", "12:00:00.00", "--keys",   "up,esc"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  FixtureWorld world;
  TempFolder outputs;
};

TEST_F(PngModule, OnlyARunThatWritesAPictureLoadsLibpng) {
  std::vector<std::string> traced = {"/usr/bin/env", "LD_DEBUG=files"};
  std::vector<std::string> plain = Run(WANDER_BINARY, {});
  plain.insert(plain.begin(), traced.begin(), traced.end());
  ProcessResult run = RunProgram(plain);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_TRUE(MapsLibrary(run, "libc.so")) << "no trace of the loader: " << run.errors;
  EXPECT_FALSE(MapsLibrary(run, "wander-png.so"));
  EXPECT_FALSE(MapsLibrary(run, "libpng"));
  EXPECT_FALSE(MapsLibrary(run, "libz.so"));

  fs::path shot = outputs.Path() / "shot.png";
  std::vector<std::string> withShot = Run(WANDER_BINARY, {"--screenshot", shot.string()});
  withShot.insert(withShot.begin(), traced.begin(), traced.end());
  ProcessResult shooting = RunProgram(withShot);
  ASSERT_EQ(shooting.exitStatus, 0) << shooting.errors;
  EXPECT_TRUE(MapsLibrary(shooting,
                          (fs::path(WANDER_BINARY).parent_path() / "wander-png.so").string()));
  auto picture = platform::ReadIndexedPng(shot);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 320);
  EXPECT_EQ(picture->height, 200);
}

TEST_F(PngModule, AMissingOrBrokenModuleEndsARunWithAScreenshotBeforeItPlays) {
  // Given a copy of the program in a folder of its own, first without the PNG module, then with
  // a file by the module's name that is no library,
  TempFolder folder;
  fs::path program = CopyProgramAlone(folder.Path(), WANDER_BINARY);
  const struct {
    const char* module;  // the bytes of wander-png.so beside the program; null: none
    const char* reason;
  } cases[] = {
      {nullptr, "wander-png.so is missing"},
      {"not a library", "wander-png.so"},
  };
  fs::path shot = outputs.Path() / "shot.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.module != nullptr) {
      std::ofstream(program.parent_path() / "wander-png.so") << c.module;
    }
    ProcessResult run = RunProgram(Run(program.string(), {"--screenshot", shot.string()}));

    // then a run asking for a screenshot ends before the game starts, with one line,
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("wander: --screenshot: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(world.GameFolder() / "TILE.LST") ||
                 fs::exists(world.GameFolder() / "tile.lst"))
        << "the game did not start";

    // and a run without one plays all the same.
    ProcessResult plain = RunProgram(Run(program.string(), {}));
    EXPECT_EQ(plain.exitStatus, 0) << plain.errors;
    fs::remove(world.GameFolder() / "TILE.LST");
    fs::remove(world.GameFolder() / "tile.lst");
  }
}

}  // namespace
}  // namespace wander::testing

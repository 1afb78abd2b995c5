// The built program run as a user runs it: options, the report's bytes, the prompt, exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/host/png_image.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"

namespace wander::testing {
namespace {

// A fixture world whose first pass fails when the sprite is missing, or plays when it is not.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
  }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args = {WANDER_BINARY, "--drive-c", world.DriveC().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  FixtureWorld world;
};

TEST_F(Program, AHeadlessRunWritesItsScreenshotAndState) {
  std::string shot = (world.DriveC() / "shot.png").string();
  std::string state = (world.DriveC() / "state.json").string();
  ProcessResult run = RunProgram(Args({"--headless", "--keys", "left,x,esc", "--clock",
                                       "22:00:00.00", "--screenshot", shot, "--state", state}));
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "");

  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["end"], "esc");
  EXPECT_TRUE(json["error"].is_null());
  EXPECT_EQ(json["mode"], "13h");
  EXPECT_EQ(json["heroRow"], 8);
  EXPECT_EQ(json["heroCol"], 7);
  EXPECT_EQ(json["heroFacing"], 4);
  EXPECT_EQ(json["currentMap"], "grass");
  EXPECT_EQ(json["tileCount"], 1);
  EXPECT_EQ(json["passes"], 3);
  ASSERT_EQ(json["palette"].size(), 768u);
  EXPECT_EQ(json["palette"][6], 38) << "attribute 2 at night";

  std::string error;
  auto image = platform::ReadIndexedPng(shot, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 320);
  EXPECT_EQ(image->height, 200);
  ASSERT_EQ(image->paletteRgb.size(), 768u);
  EXPECT_EQ(image->pixels[128 * 320 + 112], FixtureWorld::SpriteAttribute[4]);
  EXPECT_EQ(image->pixels[0], 20);
  // Attribute 20 is (20, 0, 0): 20 << 2 | 20 >> 4 = 81.
  EXPECT_EQ(image->paletteRgb[20 * 3], 81);
}

TEST_F(Program, TheReportGoesToRedirectedOutputWithoutPromptAndItsNumberIsTheExitStatus) {
  std::filesystem::remove(world.GameFolder() / "tiles/chars/ashup.grh");
  std::string state = (world.DriveC() / "state.json").string();
  ProcessResult run = RunProgram(Args({"--headless", "--keys", "x", "--state", state}));
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_EQ(run.output, "\r\nFile not found in module GAME     at address 0320:0033\r\n");
  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["end"], "error");
  EXPECT_EQ(json["error"]["number"], 53);
  EXPECT_EQ(json["error"]["message"], "File not found");
}

TEST_F(Program, RedirectedInputGivesOneKeyPerByteAndItsEndIsANormalEnd) {
  std::string state = (world.DriveC() / "state.json").string();
  ProcessResult run = RunProgram(Args({"--headless", "--keys", "up,up", "--state", state}),
                                 std::string("ab\0H", 4));
  EXPECT_EQ(run.exitStatus, 0);
  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["end"], "input");
  EXPECT_EQ(json["passes"], 4) << "the listed keys are not read while input is redirected";
  EXPECT_EQ(json["heroRow"], 8) << "code 0 and its letter come as two keys";
}

TEST_F(Program, OnATerminalTheReportPromptsAndWaitsForAKey) {
  // Without boundary.lst the run fails before the graphics mode, so no display is needed.
  std::filesystem::remove(world.GameFolder() / "boundary.lst");
  ProcessResult run = RunOnTerminal(Args({}), "Hit any key to return to system", "q");
  EXPECT_EQ(run.exitStatus, 53) << run.output;
  // The terminal adds a CR to every LF the program writes, so compare without CRs.
  std::string text;
  for (char c : run.output) {
    if (c != '\r') {
      text += c;
    }
  }
  EXPECT_NE(text.find("\nFile not found in module GAME     at address 0210:0010\n"
                      "\nHit any key to return to system\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find('q'), std::string::npos) << "the key is not echoed";
}

TEST_F(Program, AGameFolderOfItsOwnServesAsCGdWander) {
  std::string state = (world.DriveC() / "state.json").string();
  ProcessResult run = RunProgram({WANDER_BINARY, "--game-dir", world.GameFolder().string(),
                                  "--headless", "--keys", "up", "--state", state});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["heroRow"], 7);
  EXPECT_EQ(json["tileCount"], 1);
}

TEST_F(Program, HostProblemsGetAClearMessageOfTheirOwn) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{WANDER_BINARY, "--drive-c", "/nonexistent/folder", "--headless"}, "does not exist"},
      {{WANDER_BINARY, "--headless", "--keys", "up,jump"}, "unknown key name \"jump\""},
      {{WANDER_BINARY, "--headless", "--clock", "25:00:00.00"}, "--clock"},
      {{WANDER_BINARY, "--no-such-option"}, "no-such-option"},
      {{WANDER_BINARY, "--game-dir", "/nonexistent/world", "--headless"}, "does not exist"},
      {{WANDER_BINARY, "--game-dir", "/tmp", "--drive-c", "/tmp"}, "excludes"},
  };
  for (const auto& c : cases) {
    ProcessResult run = RunProgram(c.args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE((run.errors + run.output).find(c.message), std::string::npos) << run.errors;
  }
}

TEST_F(Program, HelpTellsEveryOptionAndTheHostKeys) {
  ProcessResult run = RunProgram({WANDER_BINARY, "--help"});
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* text :
       {"--drive-c", "--game-dir", "--headless", "--keys", "--clock", "--screenshot", "--state",
        "--scale", "--fullscreen", "--square-pixels", "Alt+Enter", "Print Screen", "Exit status"}) {
    EXPECT_NE(run.output.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace wander::testing

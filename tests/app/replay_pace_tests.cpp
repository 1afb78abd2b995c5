// A recording played in a window keeps the pace it was recorded at (the window of the tests'
// dummy video driver keeps its picture in memory), at once with --replay-speed 0 or headless,
// and reaches the same state every way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/game_run.hpp"
#include "support/process.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

class ReplayPace : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
    // Twenty keys over 3.8 seconds, the last of them Esc.
    std::ofstream file(recording);
    file << "clock 12:00:00.00\nkeys ";
    for (int i = 0; i < 19; ++i) {
      file << (i % 3 == 0 ? "up" : "right") << "@" << i * 200 << ",";
    }
    file << "esc@3800\n";
  }

  // Runs the recording, gives the seconds the run took and its end state.
  std::pair<double, nlohmann::json> Replay(std::vector<std::string> extra) {
    fs::path state = world.DriveC() / "state.json";
    std::vector<std::string> args = {
        WANDER_BINARY, "--drive-c",   world.DriveC().string(), "--keys", "@" + recording.string(),
        "--state",     state.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto start = std::chrono::steady_clock::now();
    ProcessResult run = RunProgram(args);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    std::ifstream text(state);
    return {seconds, nlohmann::json::parse(text, nullptr, false)};
  }

  FixtureWorld world;
  fs::path recording = world.DriveC() / "game.keys";
};

TEST_F(ReplayPace, AWindowPlaysTheKeysAtTheirPaceAndTheEndIsTheSameEveryWay) {
  auto [headlessSeconds, headless] = Replay({"--headless"});
  auto [pacedSeconds, paced] = Replay({});
  auto [instantSeconds, instant] = Replay({"--replay-speed", "0"});
  auto [fastSeconds, fast] = Replay({"--replay-speed", "4"});

  // The keys are held back until their time; a loaded machine may only make it later.
  EXPECT_GE(pacedSeconds, 3.7);
  EXPECT_GE(fastSeconds, 0.9);
  EXPECT_LT(fastSeconds, pacedSeconds);
  EXPECT_LT(instantSeconds, pacedSeconds - 2.5);
  EXPECT_LT(headlessSeconds, pacedSeconds - 2.5);
  EXPECT_EQ(headless["passes"], 20);
  EXPECT_EQ(headless["end"], "esc");
  EXPECT_EQ(paced, headless);
  EXPECT_EQ(instant, headless);
  EXPECT_EQ(fast, headless);
}

}  // namespace
}  // namespace wander::testing

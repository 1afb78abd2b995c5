// The program's own writes and what it refuses before it writes: folders that hold no world,
// clock texts with junk, outputs that cannot be written or name one file twice, and a standard
// output closed by its reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/png/png_image.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"

extern char** environ;

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

class SafeWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
  }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args = {WANDER_BINARY, "--drive-c", world.DriveC().string(),
                                     "--headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  FixtureWorld world;
  TempFolder out;
};

TEST_F(SafeWrites, AFolderThatHoldsNoWorldIsRefusedBeforeAnythingIsWritten) {
  // Given a folder of the user's own with a "tile.lst" at its top.
  out.Write("tile.lst", "the user's own");
  out.Write("Tile.Lst", "the user's own too");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{WANDER_BINARY, "--drive-c", out.Path().string(), "--headless"}, "holds no folder GD"},
      {{WANDER_BINARY, "--drive-c", "/", "--headless"}, "holds no folder GD"},
      {{WANDER_BINARY, "--drive-c", "", "--headless"}, "--drive-c wants a folder"},
      // A file is taken for a world file, and this one is none.
      {{WANDER_BINARY, "--game-dir", (out.Path() / "tile.lst").string(), "--headless"},
       "it is not a .zip archive"},
      {{WANDER_BINARY, "--game-dir", "", "--headless"}, "no folder"},
  };
  for (const auto& c : cases) {
    ProcessResult run = RunProgram(c.args);
    EXPECT_EQ(run.exitStatus, 2) << c.args[2];
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.args[2] << ": " << run.errors;
    EXPECT_EQ(run.output, "") << c.args[2];
  }
  EXPECT_EQ(out.Read("tile.lst"), "the user's own");
  EXPECT_EQ(out.Read("Tile.Lst"), "the user's own too");
  EXPECT_FALSE(fs::exists("/TILE.LST"));
  // A drive that holds GD, in any letter case, but no WANDER reaches the game's own failure.
  fs::create_directory(out.Path() / "Gd");
  ProcessResult run = RunProgram({WANDER_BINARY, "--drive-c", out.Path().string(), "--headless"});
  EXPECT_EQ(run.exitStatus, 53) << run.errors;
}

TEST_F(SafeWrites, AClockWithASignOrJunkIsRefused) {
  for (const char* clock : {"+1:00:00", "-1:00:00", "12:00:00x", "12:00:00.00 ", " 12:00:00",
                            "12:00:00.5", "1:00:00.00", "12:+0:00", "12:00:00.-1", "24:00:00"}) {
    ProcessResult run = RunProgram(Args({"--clock", clock}));
    EXPECT_EQ(run.exitStatus, 2) << clock;
    EXPECT_NE(run.errors.find("--clock"), std::string::npos) << clock << run.errors;
  }
  for (const char* clock : {"21:30:00", "21:30:00.99", "00:00:00.00"}) {
    ProcessResult run = RunProgram(Args({"--clock", clock, "--keys", "esc"}));
    EXPECT_EQ(run.exitStatus, 0) << clock << run.errors;
  }
}

TEST_F(SafeWrites, TheSameFileForScreenshotAndStateIsRefusedAtStart) {
  fs::path file = out.Path() / "both";
  fs::create_symlink(file, out.Path() / "alias");
  for (const fs::path& other : {file, out.Path() / "." / "both", out.Path() / "alias"}) {
    ProcessResult run =
        RunProgram(Args({"--keys", "esc", "--screenshot", file.string(), "--state", other}));
    EXPECT_EQ(run.exitStatus, 2) << other;
    EXPECT_NE(run.errors.find("the same file"), std::string::npos) << run.errors;
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SafeWrites, AnOutputThatCannotBeWrittenFailsTheRunNamingThePathAndTheReason) {
  fs::create_directory(out.Path() / "folder.json");
  const std::string missing = (out.Path() / "missing" / "out.json").string();
  const std::string folder = (out.Path() / "folder.json").string();
  const struct {
    std::string option;
    std::string path;
    const char* reason;
  } cases[] = {
      {"--state", missing, "No such file or directory"},
      {"--state", folder, "Is a directory"},
      {"--state", "/dev/full", "No space left on device"},
      {"--screenshot", missing, "No such file or directory"},
      {"--screenshot", folder, "Is a directory"},
      {"--screenshot", "/dev/full", "No space left on device"},
  };
  for (const auto& c : cases) {
    ProcessResult run = RunProgram(Args({"--keys", "esc", c.option, c.path}));
    EXPECT_EQ(run.exitStatus, 2) << c.option << " " << c.path;
    EXPECT_NE(run.errors.find(c.path), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
  }
  // After a failure of the game the status stays its error number.
  fs::remove(world.GameFolder() / "tiles/chars/ashup.grh");
  ProcessResult run = RunProgram(Args({"--keys", "x", "--state", missing}));
  EXPECT_EQ(run.exitStatus, 53) << run.errors;
  EXPECT_NE(run.errors.find(missing), std::string::npos) << run.errors;
}

// Runs the program with standard output a pipe whose reader has gone; its exit status, or -1
// when a signal ended it.
int RunIntoClosedPipe(const std::vector<std::string>& arguments) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return -2;
  }
  ::close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child starts with SIGPIPE at its default, as under a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  if (spawned != 0) {
    return -2;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SafeWrites, AStandardOutputClosedByItsReaderOnlyLosesTheText) {
  // Given a world that fails at its first pass, so that the report is written.
  fs::remove(world.GameFolder() / "tiles/chars/ashup.grh");
  fs::path state = out.Path() / "state.json";
  fs::path shot = out.Path() / "shot.png";
  int status = RunIntoClosedPipe(
      Args({"--keys", "x", "--state", state.string(), "--screenshot", shot.string()}));
  EXPECT_EQ(status, 53);
  std::ifstream in(state);
  ASSERT_TRUE(in) << "the state is written";
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["error"]["number"], 53);
  auto image = platform::ReadIndexedPng(shot);
  EXPECT_TRUE(image) << image.error();
}

}  // namespace
}  // namespace wander::testing

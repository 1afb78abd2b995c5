// Many starts at once: games started together on one game folder, and first starts of the
// installed program that race to make the per-user copy of its world. Every run must play as a
// lone run does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

// POSIX leaves this declaration to the program; Start walks the list to hand each child the
// environment of the tests.
extern char** environ;

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

// Finish counts this from its own call, not from the start of the program, so a game waited for
// late in a loop has had longer to run.
constexpr int RunSeconds = 60;

// A started program: standard input /dev/null, standard output and error into files.
struct Started {
  // Stays -1 when the program could not be started. Finish reaps the process, after which the
  // number may belong to another, so call Finish once for each Started.
  pid_t pid = -1;
  fs::path output;
  fs::path errors;
};

// Returns as soon as the child is started, so that many can run side by side; the caller passes
// the result to Finish. The first argument must be a path, since posix_spawn does not search PATH,
// and programs running together need different names, or they would truncate and share the same
// log files.
Started Start(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv,
              const fs::path& logs, const std::string& name) {
  Started started;
  started.output = logs / (name + ".out");
  started.errors = logs / (name + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, started.output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, started.errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The extra entries go before the inherited ones: getenv in the common C libraries takes the
  // first match, so an XDG_DATA_HOME given here wins over one already set.
  std::vector<std::string> environment(extraEnv);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  // Pointers are taken only once the list is complete, because a growing vector moves its strings.
  // The list must also outlive the posix_spawn call.
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // posix_spawn returns its error number, and after a failure the content of pid is unspecified,
  // so it is set back to the value that Finish knows.
  if (posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    started.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// The exit status; -1 after a signal or when the run took longer than RunSeconds (it is killed).
int Finish(const Started& started) {
  if (started.pid < 0) {
    return -2;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RunSeconds);
  int status = 0;
  for (;;) {
    // With WNOHANG the call returns 0 while the child still runs, which leaves room to check the
    // deadline between polls. A blocking wait could hang the tests with a stuck game.
    pid_t done = ::waitpid(started.pid, &status, WNOHANG);
    if (done == started.pid) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(started.pid, SIGKILL);
      ::waitpid(started.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string. Binary mode keeps the bytes of a picture as
// they are for comparison.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StartsTogether, FortyGamesOnOneFolderOfTwoThousandTilesEachSeeTheWholeList) {
  // Given 2,000 tiles of distinct colours and a map that shows 240 of them, so that a tile list
  // read in part would change the picture or end the run.
  FixtureWorld world;
  for (int tile = 1; tile <= 2000; ++tile) {
    world.AddTile("t" + std::to_string(tile), 20 + tile % 180);
  }
  std::map<std::pair<int, int>, std::string> cells;
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 20; ++col) {
      // Row r holds the numbers 27r + 1 to 27r + 20: 1 to 20 in row 0, 28 to 47 in row 1, up to
      // 317 in the last cell. The rows never overlap, so all 240 numbers differ.
      cells[{row, col}] = std::to_string(row * 20 + col + 1 + (row * 7) % 200);
    }
  }
  world.WriteMap("grass", 1, cells);
  world.WritePortals("//grass\n\\\\\n");
  TempFolder out;
  // The clock and the keys are fixed and only the output paths differ by name, so the files of two
  // runs can be compared byte for byte.
  auto args = [&](const std::string& name) {
    return std::vector<std::string>{WANDER_BINARY,
                                    "--drive-c",
                                    world.DriveC().string(),
                                    "--headless",
                                    "--clock",
                                    "12:00:00",
                                    "--keys",
                                    "left,up,up,right",
                                    "--state",
                                    (out.Path() / (name + ".json")).string(),
                                    "--screenshot",
                                    (out.Path() / (name + ".png")).string()};
  };
  ASSERT_EQ(Finish(Start(args("lone"), {}, out.Path(), "lone")), 0)
      << ReadAll(out.Path() / "lone.out");
  std::string loneState = ReadAll(out.Path() / "lone.json");
  std::string loneShot = ReadAll(out.Path() / "lone.png");
  // The lone run is the yardstick for all others, so it must itself have seen the full list.
  ASSERT_NE(loneState.find("\"tileCount\":2000"), std::string::npos) << loneState;

  constexpr int Games = 40;
  for (int round = 0; round < 5; ++round) {
    std::vector<Started> games;
    // All forty are started before the first is waited for; waiting in this loop would run them
    // one after another.
    for (int game = 0; game < Games; ++game) {
      std::string name = "r" + std::to_string(round) + "g" + std::to_string(game);
      games.push_back(Start(args(name), {}, out.Path(), name));
    }
    for (int game = 0; game < Games; ++game) {
      std::string name = "r" + std::to_string(round) + "g" + std::to_string(game);
      EXPECT_EQ(Finish(games[static_cast<std::size_t>(game)]), 0)
          << name << ReadAll(out.Path() / (name + ".out")) << ReadAll(out.Path() / (name + ".err"));
      EXPECT_EQ(ReadAll(out.Path() / (name + ".json")), loneState) << name;
      EXPECT_EQ(ReadAll(out.Path() / (name + ".png")), loneShot) << name;
    }
  }
  // No scratch file is left in the game folder: the kept tile order is its one dot file.
  for (const fs::directory_entry& entry : fs::directory_iterator(world.GameFolder())) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(!name.starts_with(".") || name == ".wander-tiles") << entry.path();
  }
}

TEST(StartsTogether, ThirtyFirstStartsOfTheInstalledGameAllPlayAndSoDoesTheNext) {
  TempFolder prefix;
  ProcessResult install = RunProgram(
      {"/usr/bin/cmake", "--install", WANDER_BUILD_DIR, "--prefix", prefix.Path().string()});
  ASSERT_EQ(install.exitStatus, 0) << install.output << install.errors;
  std::string program = (prefix.Path() / "bin" / "wander").string();
  TempFolder runs;
  // No --drive-c is given, so the program plays on the per-user copy under XDG_DATA_HOME.
  auto args = [&](const std::string& name) {
    return std::vector<std::string>{
        program,   "--headless",
        "--keys",  "right,right,right,right,right,right,right,up,up,up,up",
        "--state", (runs.Path() / (name + ".json")).string()};
  };
  auto expectHouse = [&](const std::string& name) {
    std::string state = ReadAll(runs.Path() / (name + ".json"));
    EXPECT_NE(state.find("\"currentMap\":\"house\""), std::string::npos)
        << name << ": " << state << ReadAll(runs.Path() / (name + ".out"))
        << ReadAll(runs.Path() / (name + ".err"));
  };
  constexpr int Starts = 30;
  for (int round = 0; round < 5; ++round) {
    // A new data folder each round makes its starts first starts again.
    fs::path data = runs.Path() / ("data" + std::to_string(round));
    std::vector<std::string> env = {"XDG_DATA_HOME=" + data.string()};
    // One start is killed midway through its copy, at a different moment each round.
    Started killed = Start(args("killed"), env, runs.Path(), "killed");
    std::vector<Started> starts;
    for (int start = 0; start < Starts; ++start) {
      std::string name = "r" + std::to_string(round) + "s" + std::to_string(start);
      starts.push_back(Start(args(name), env, runs.Path(), name));
      // The kill comes right after start 0, 3, 6, 9 or 12, by round.
      if (start == round * 3) {
        ::kill(killed.pid, SIGKILL);
      }
    }
    // The status is ignored, since the run may have ended before the signal came. The wait still
    // matters: it reaps the process before the next round reuses its name.
    Finish(killed);
    for (int start = 0; start < Starts; ++start) {
      std::string name = "r" + std::to_string(round) + "s" + std::to_string(start);
      EXPECT_EQ(Finish(starts[static_cast<std::size_t>(start)]), 0) << name;
      expectHouse(name);
    }
    std::string next = "r" + std::to_string(round) + "next";
    EXPECT_EQ(Finish(Start(args(next), env, runs.Path(), next)), 0) << next;
    expectHouse(next);
    EXPECT_TRUE(fs::exists(data / "wander/drive_c/.wander-copy-complete"));
  }
  // A copy cut off before its mark (as an older start left it) is made again.
  fs::path data = runs.Path() / "data0";
  // With the maps gone as well as the mark, the run can reach the house only if the copy is really
  // made again.
  fs::remove(data / "wander/drive_c/.wander-copy-complete");
  fs::remove_all(data / "wander/drive_c/gd/wander/maps");
  EXPECT_EQ(Finish(Start(args("again"), {"XDG_DATA_HOME=" + data.string()}, runs.Path(), "again")),
            0);
  expectHouse("again");
}

TEST(StartsTogether, WithoutHomeThePerUserCopyGoesNowhereNearTheCurrentFolder) {
  TempFolder prefix;
  ProcessResult install = RunProgram(
      {"/usr/bin/cmake", "--install", WANDER_BUILD_DIR, "--prefix", prefix.Path().string()});
  ASSERT_EQ(install.exitStatus, 0) << install.output << install.errors;
  TempFolder here;
  std::string program = (prefix.Path() / "bin" / "wander").string();
  // The word sh fills $0, so $1 is the folder and $2 the program. Starting inside the empty folder
  // would expose a copy made at a relative path, and exec makes the exit status the program's own.
  ProcessResult run = RunProgram(
      {"/bin/sh", "-c", "cd \"$1\" && exec env -u HOME -u XDG_DATA_HOME \"$2\" --headless", "sh",
       here.Path().string(), program});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors.find("HOME"), std::string::npos) << run.errors;
  EXPECT_TRUE(fs::is_empty(here.Path()));
}

}  // namespace
}  // namespace wander::testing

// The window library is loaded only by a game with a window, from the window module beside the
// program; a run without one, and a module that is missing or broken, as a user meets them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

// A world that plays: one grass map.
class WindowModule : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
  }

  // The program with the loader's trace of every shared object it maps (on standard error).
  std::vector<std::string> Traced(const std::string& program, std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "/usr/bin/env", "LD_DEBUG=files", program,  "--drive-c", world.DriveC().string(),
        "--clock",      "12:00:00.00",    "--keys", "up,esc"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  FixtureWorld world;
};

TEST_F(WindowModule, OnlyAGameWithAWindowLoadsTheWindowLibrary) {
  ProcessResult headless = RunProgram(Traced(WANDER_BINARY, {"--headless"}));
  ASSERT_EQ(headless.exitStatus, 0) << headless.errors;
  ASSERT_TRUE(MapsLibrary(headless, "libc.so")) << "no trace of the loader: " << headless.errors;
  EXPECT_FALSE(MapsLibrary(headless, "wander-window.so"));
  EXPECT_FALSE(MapsLibrary(headless, "libSDL2"));
  EXPECT_FALSE(MapsLibrary(headless, "libX11"));

  // The window of the dummy video driver (the tests' environment) keeps its picture in memory.
  ProcessResult windowed = RunProgram(Traced(WANDER_BINARY, {}));
  ASSERT_EQ(windowed.exitStatus, 0) << windowed.errors;
  EXPECT_TRUE(
      MapsLibrary(windowed, (fs::path(WANDER_BINARY).parent_path() / "wander-window.so").string()));
  EXPECT_TRUE(MapsLibrary(windowed, "libSDL2"));
}

TEST_F(WindowModule, AMissingOrBrokenModuleIsOneLineAndAHostProblem) {
  // Given a copy of the program in a folder of its own, first without its module, then with a
  // file by the module's name that is no library, then with a module of another build,
  TempFolder folder;
  fs::path program = CopyProgramAlone(folder.Path(), WANDER_BINARY);
  const struct {
    const char* module;  // the bytes of wander-window.so beside the program; null: none
    const char* copied;  // or the module file copied there
    const char* reason;
  } cases[] = {
      {nullptr, nullptr, "wander-window.so is missing"},
      {"not a library", nullptr, "wander-window.so"},
      {nullptr, OTHER_BUILD_MODULE, "comes from another build (build another build, the program's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    fs::path module = program.parent_path() / "wander-window.so";
    if (c.module != nullptr) {
      std::ofstream(module) << c.module;
    }
    if (c.copied != nullptr) {
      fs::copy_file(c.copied, module, fs::copy_options::overwrite_existing);
    }
    ProcessResult run =
        RunProgram({program.string(), "--drive-c", world.DriveC().string(), "--keys", "esc"});

    // then a game with a window ends before it starts, with one line that says what to do,
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("wander: cannot open a window: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("--headless"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_FALSE(fs::exists(world.GameFolder() / "TILE.LST") ||
                 fs::exists(world.GameFolder() / "tile.lst"))
        << "the game did not start";

    // and a game without one plays all the same.
    ProcessResult headless = RunProgram(
        {program.string(), "--drive-c", world.DriveC().string(), "--headless", "--keys", "esc"});
    EXPECT_EQ(headless.exitStatus, 0) << headless.errors;
    fs::remove(world.GameFolder() / "TILE.LST");
    fs::remove(world.GameFolder() / "tile.lst");
  }
}

TEST_F(WindowModule, NoDisplayIsOneLineAndAHostProblemBeforeAnythingIsWritten) {
  // Given a game with a window on a host with no display at all,
  ProcessResult run =
      RunProgram({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                  WANDER_BINARY, "--drive-c", world.DriveC().string(), "--keys", "esc"});
  // then it ends at once with one line saying what to do, and without the game's report,
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors.rfind("wander: cannot open a window: ", 0), 0u) << run.errors;
  EXPECT_NE(run.errors.find("--headless"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  // before the game wrote its tile list.
  EXPECT_FALSE(fs::exists(world.GameFolder() / "TILE.LST") ||
               fs::exists(world.GameFolder() / "tile.lst"));
}

// Runs the program with standard input a pipe held open (or /dev/null, which counts as the
// console), sends it the signal a second later and gives its exit status; -1 when it did not
// exit normally within 30 seconds. The test itself
// is the parent of everything it starts, so nothing is left behind for another to reap.
int ExitAfterSignal(const std::vector<std::string>& arguments, int signal, bool pipedInput) {
  int input[2];
  if (::pipe(input) != 0) {
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(pipedInput ? input[0] : null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::sleep(1);
  ::kill(child, signal);
  int status = 0;
  for (int waited = 0; waited < 300; ++waited) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ::close(input[1]);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::usleep(100000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ::close(input[1]);
  return -1;
}

TEST_F(WindowModule, AskedToEndTheGameEndsAsAtTheEndOfItsInputWithItsState) {
  // Given a game waiting for its keys: headless on a pipe that stays open, in a window on such
  // a pipe, and in a window on the console,
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  const struct {
    bool windowed;
    bool pipedInput;
  } games[] = {{false, true}, {true, true}, {true, false}};
  for (const auto [windowed, pipedInput] : games) {
    for (int signal : signals) {
      SCOPED_TRACE(std::string(windowed ? "window" : "headless") +
                   (pipedInput ? " on a pipe, " : " on the console, ") + ::strsignal(signal));
      fs::path state = world.DriveC() / "state.json";
      fs::remove(state);
      std::vector<std::string> args = {WANDER_BINARY, "--drive-c", world.DriveC().string(),
                                       "--state", state.string()};
      if (!windowed) {
        args.push_back("--headless");
      }
      // when the host asks it to end a second later,
      int status = ExitAfterSignal(args, signal, pipedInput);
      // then it ends as at the end of its keys, and its state is written.
      EXPECT_EQ(status, 0);
      std::ifstream text(state);
      std::string json((std::istreambuf_iterator<char>(text)), {});
      EXPECT_NE(json.find("\"end\":\"input\""), std::string::npos) << json;
    }
  }
}

}  // namespace
}  // namespace wander::testing

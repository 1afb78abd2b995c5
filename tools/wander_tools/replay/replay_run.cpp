// A recording played again headless, by the game's own run or by another build of the program.
#include "replay_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "app/common/bounded_read.hpp"
#include "app/common/default_drive.hpp"
#include "app/common/world_argument.hpp"
#include "app/run_checks.hpp"
#include "app/state_file.hpp"
#include "overlay_drive.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/game_folder_drive.hpp"
#include "platform/memory/memory_parts.hpp"
#include "session/game_instance.hpp"
#include "sources/world_build.hpp"

// Plays a recording again without a window and hands back the state it ended in, with the screen
// if graphics mode was set. The world argument is first resolved to a drive C or game folder,
// which both ways of replaying accept. One way runs a game instance in this process on an overlay
// over the host drive. The other spawns a command and reads the state and screenshot back from a
// scratch folder. Both take their start time from the same clock check before doing anything else,
// so a bad clock stops either one early.
extern char** environ;

namespace wander::tools::replay {

namespace fs = std::filesystem;

namespace {

// Must itself be a time that ParseClock accepts: ReplayClock returns it unparsed, and
// ReplayInProcess dereferences the parsed value without a test.
constexpr const char* Noon = "12:00:00.00";

// Runs the arguments as a program (looked up on the PATH), its standard input and output
// /dev/null and its standard error this one's, and waits for it to end.
platform::Result<void> RunToEnd(const std::vector<std::string>& arguments) {
  // The pointers lead into the strings of arguments, which must stay unchanged until the spawn.
  // The cast is there because the spawn call takes pointers to non-const char. The list may not be
  // empty, since argv[0] names the program.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawnp returns the error number itself instead of setting errno, so strerror is given
  // that value. The child gets this process's environment.
  int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    return platform::Problem{"cannot run " + arguments[0] + ": " + std::strerror(error)};
  }
  int status = 0;
  // A signal handled here can interrupt the wait with EINTR. Without the retry the function would
  // return while the child was still writing its files.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Only an end by signal is a problem at this point. A plain exit counts as a run whatever its
  // status, and ReplayWithProgram then judges it by whether a state file exists.
  if (WIFSIGNALED(status)) {
    return platform::Problem{arguments[0] + " ended by signal " + std::to_string(WTERMSIG(status))};
  }
  return {};
}

}  // namespace

platform::Result<WorldLocation> ResolveWorld(const std::string& argument) {
  if (argument.empty()) {
    std::error_code ignored;
    // The link leads to the running executable, from which the bundled world is looked up. A
    // failed read gives an empty path, and the outcome is left to DefaultDriveC.
    auto bundled = app::DefaultDriveC(fs::read_symlink("/proc/self/exe", ignored));
    if (!bundled) {
      return platform::Problem{bundled.error()};
    }
    return WorldLocation(*bundled);
  }
  auto place = app::ResolveWorld(argument, app::WorldNaming::ByShape);
  if (!place) {
    return platform::Problem{place.error()};
  }
  return place->gameFolder.empty() ? WorldLocation(place->driveC)
                                   : WorldLocation::GameFolder(place->gameFolder);
}

platform::Result<std::string> WorldHashOf(const WorldLocation& world) {
  std::unique_ptr<platform::DriveFiles> drive =
      platform::MakeHostDrive(world.driveC, world.gameFolder);
  return app::DriveWorldHash(*drive);
}

platform::Result<std::string> ReplayClock(const app::Recording& recording) {
  if (recording.clock.empty()) {
    return std::string(Noon);
  }
  // Checked here once, so that callers can use the returned text as a valid time.
  if (!app::ParseClock(recording.clock)) {
    return platform::Problem{"the recording's clock \"" + recording.clock + "\" is no HH:MM:SS.hh"};
  }
  return recording.clock;
}

platform::Result<ReplayEnd> ReplayInProcess(const app::Recording& recording,
                                            const WorldLocation& world) {
  auto clock = ReplayClock(recording);
  if (!clock) {
    return platform::Problem{clock.error()};
  }
  std::unique_ptr<platform::DriveFiles> host =
      platform::MakeHostDrive(world.driveC, world.gameFolder);
  // The game works on the overlay, not on the host drive directly. The platform is built from
  // drive, output and input, and the instance from the platform, so this order of declaration also
  // destroys them in the safe reverse order.
  OverlayDrive drive(*host);
  platform::CapturedOutput output;
  // Without recorded bytes standard input is the console, on which only the keys are typed.
  platform::MemoryInput input(!recording.hasInput, recording.input);
  platform::HeadlessPlatform platform(
      drive, output,
      {.keys = recording.keys, .time = *app::ParseClock(*clock), .standardInput = &input});
  session::GameInstance instance(platform);
  session::SessionResult result = instance.Run();
  ReplayEnd end{app::StateJson(instance.Game(), result), std::nullopt};
  if (result.graphicsModeWasSet) {
    end.frame = platform::ScreenImage(instance.Game().screen.Memory());
  }
  return end;
}

platform::Result<ReplayEnd> ReplayWithProgram(const std::string& command,
                                              const fs::path& recordingFile,
                                              const app::Recording& recording,
                                              const WorldLocation& world) {
  auto clock = ReplayClock(recording);
  if (!clock) {
    return platform::Problem{clock.error()};
  }
  std::vector<std::string> arguments;
  // Splitting is by whitespace alone, with no quoting: "node a.js" gives two arguments, and a path
  // with a space in it would be cut in two.
  std::istringstream words(command);
  for (std::string word; words >> word;) {
    arguments.push_back(word);
  }
  if (arguments.empty()) {
    return platform::Problem{"--program names no program"};
  }
  // Optional so that the folder can be made inside the try block yet live until the function
  // returns, after both files have been read.
  std::optional<ScratchFolder> scratch;
  try {
    scratch.emplace();
  } catch (const fs::filesystem_error& error) {
    return platform::Problem{std::string(error.what())};
  }
  fs::path stateFile = scratch->Path() / "state.json";
  fs::path screenshot = scratch->Path() / "screen.png";
  arguments.insert(arguments.end(),
                   {"--headless", world.gameFolder.empty() ? "--drive-c" : "--game-dir",
                    (world.gameFolder.empty() ? world.driveC : world.gameFolder).string(), "--keys",
                    "@" + recordingFile.string(), "--clock", *clock, "--state", stateFile.string(),
                    "--screenshot", screenshot.string()});
  if (auto ran = RunToEnd(arguments); !ran) {
    return platform::Problem{ran.error()};
  }
  auto state = app::ReadBoundedFile(stateFile, MaxStateBytes, "the state file");
  if (!state) {
    return platform::Problem{state.error()};
  }
  // The result holds an optional: a read problem was handled above, and an empty optional here
  // means that there was no file.
  if (!*state) {
    return platform::Problem{arguments[0] + " wrote no state file"};
  }
  ReplayEnd end{std::move(**state), std::nullopt};
  std::error_code status;
  // A missing screenshot is no problem and leaves the frame empty, while one that exists but
  // cannot be read fails the replay.
  if (fs::exists(screenshot, status)) {
    auto frame = platform::ReadIndexedPng(screenshot);
    if (!frame) {
      return platform::Problem{frame.error()};
    }
    end.frame = std::move(*frame);
  }
  return end;
}

}  // namespace wander::tools::replay

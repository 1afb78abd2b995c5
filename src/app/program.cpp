// The wander program: its options, its backends and the run of one game.
#include "app/program.hpp"

#include <signal.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/backends.hpp"
#include "app/common/default_drive.hpp"
#include "app/common/kept_tile_order.hpp"
#include "app/common/whole_file.hpp"
#include "app/common/world_argument.hpp"
#include "app/config_file.hpp"
#include "app/failing_file.hpp"
#include "app/help_format.hpp"
#include "app/notices.hpp"
#include "app/player_options.hpp"
#include "app/recording.hpp"
#include "app/run_checks.hpp"
#include "app/run_outputs.hpp"
#include "app/state_file.hpp"
#include "app/xdg_folders.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/game_folder_drive.hpp"
#include "platform/host/host_platform.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/keyboard/key_names.hpp"
#include "platform/memory/memory_parts.hpp"
#include "session/game_instance.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::app {

namespace {

// Exit status for problems of the host or the command line, apart from the game's own numbers.
constexpr int HostProblemStatus = 2;

struct Options {
  std::filesystem::path programFile;
  std::string driveC;
  std::string gameDir;
  bool driveCGiven = false;
  bool gameDirGiven = false;
  std::string world;  // the positional WORLD
  // The window's title for a world from a world file; empty: made from the folder.
  std::string worldTitle;
  bool headless = false;
  std::string keys;
  std::string clock;
  std::string screenshot;
  std::string stateFile;
  PlayerOptions player;
};

constexpr const char* Description =
    "Wander: a tile-map walking game. The arrow keys move the hero, Esc ends the game.\n"
    "\n"
    "The game reads its world from the folder GD\\WANDER of drive C, a host folder chosen with\n"
    "--drive-c (by default the bundled world), or named alone: wander NAME.wander plays a\n"
    "world file, and a drive C or game folder may be named so too. Only host files with 8.3\n"
    "names (at most eight characters, a dot and three) are visible to the game; letter case\n"
    "does not matter.\n"
    "\n"
    "Keys in the window: arrows (or the number pad) move; Esc ends the game; any other key\n"
    "redraws the hero. A game controller's d-pad or left stick moves, its Back button is Esc.\n"
    "Host keys the game never sees: Alt+Enter toggles full screen; Print Screen or F12 saves a\n"
    "screenshot as wander-DATE-TIME.png in $XDG_PICTURES_DIR/Wander. Closing the window or\n"
    "Ctrl+C ends the game as Esc does. Settings stay in $XDG_CONFIG_HOME/wander/wander.conf.\n"
    "\n"
    "Exit status: 0 after Esc or the end of the input; after a failure the game's error number\n"
    "(5 to 76) with its report on standard output; 2 for a problem with the options or the host\n"
    "(such as a window module that is missing: the window comes from wander-window.so, loaded\n"
    "only by a game with a window), or when a --screenshot or --state file cannot be written\n"
    "after a run that ended well (the line on standard error names the file and the reason);\n"
    "3 when the window's display goes away during a game.\n"
    "Both files are written whole: the old file stays as it was until the new one is complete.";

constexpr const char* KeysHelp =
    "Keystrokes typed in order before the keyboard: names separated by commas or spaces: up down "
    "left right esc enter space tab backspace f1..f12, a printable character, chr:N (character "
    "code N), ext:N (extended key of scan code N). With --headless the run ends when they are "
    "used up. @FILE plays the keys and the clock of a recording made with --record. Read only "
    "while standard input is a terminal; a file or pipe on standard input is read instead, a "
    "byte per key.";

int HostProblem(const std::string& message) {
  platform::ReportProblem("wander", message);
  return HostProblemStatus;
}

// What the window backend needs to end the run when its display goes away.
struct LostDisplay {
  RunOutputs outputs;
  const world::GameContext* game = nullptr;
  std::optional<runtime::RuntimeError> pending;
};

// Before a run: one warning line when the tile files of the game folder are in another order
// than the world keeps, as after a copy that lost their times; empty otherwise. Keeps the order
// as KeepTileOrder says; restampHint is how to put the times back.
std::string TileOrderWarning(runtime::Machine& machine, const std::string& restampHint) {
  platform::DriveFiles& files = machine.drive.Files();
  std::filesystem::path game = files.HostPathOf({"GD", "WANDER"});
  if (game.empty()) {
    return {};
  }
  auto lastTileList = [&files]() -> std::optional<TileNames> {
    constexpr std::size_t Limit = 1024 * 1024;
    auto bytes = platform::ReadWholeFile(files, {"GD", "WANDER", "TILE.LST"}, Limit);
    if (!bytes) {
      return std::nullopt;
    }
    return world::ListingNames(*bytes);
  };
  TileNames moved = KeepTileOrder(game, world::ListTileFiles(machine), lastTileList);
  if (moved.empty()) {
    return {};
  }
  std::string tiles = moved.size() == 1 ? "the tile file " + moved.front() + " is"
                                        : "the tile files " + SomeNames(moved, 4) + " are";
  return "warning: " + tiles + " in another order than at the last start (their files' times " +
         "changed, as a copy that does not keep times leaves them), so the maps show other " +
         "tiles; " + restampHint + " puts them back in the kept order (or, with --accept, " +
         "keeps the new order)";
}

// Runs one game on the backend, then writes the screenshot, the state file and the recording
// asked for; checkHint is how to run the world check on the game's world, restampHint how to
// mend its tile order.
int RunOn(platform::Platform& backend, const Options& options, LostDisplay& lost,
          const std::string& checkHint, const std::string& restampHint) {
  std::optional<RecordingPlatform> recorder;
  if (!options.player.recordFile.empty()) {
    auto world = DriveWorldHash(backend.DriveC());
    if (!world) {
      platform::ReportProblem("wander", "warning: the recording names no world: " + world.error());
    }
    recorder.emplace(backend, world ? *world : std::string());
  }
  session::GameInstance instance(recorder ? *recorder : backend);
  if (std::string line = StartUpLineEndWarning(instance.Machine().drive.Files(), checkHint);
      !line.empty()) {
    platform::ReportProblem("wander", line);
  }
  if (std::string line = TileOrderWarning(instance.Machine(), restampHint); !line.empty()) {
    platform::ReportProblem("wander", line);
  }
  lost.game = &instance.Game();
  session::SessionResult result = instance.Run(&lost.pending);
  lost.game = nullptr;
  if (std::string line = FailingFileLine(instance.Game(), result, checkHint); !line.empty()) {
    platform::ReportProblem("wander", line);
  }
  if (std::string line = LineEndHint(instance.Game(), result, checkHint); !line.empty()) {
    platform::ReportProblem("wander", line);
  }

  // An output that cannot be written fails a run that ended well; after a failure the game's
  // error number stays the status.
  int exitStatus = result.exitStatus;
  bool outputsWritten = WriteRunOutputs(lost.outputs, instance.Game(), result);
  if (recorder) {
    if (auto written = WriteFileWhole(options.player.recordFile, recorder->Text()); !written) {
      platform::ReportProblem("wander", written.error());
      outputsWritten = false;
    }
  }
  if (!outputsWritten && exitStatus == 0) {
    exitStatus = HostProblemStatus;
  }
  instance.LeaveDisplay();
  return exitStatus;
}

// The window's title: the game's, and the world's folder unless it is the bundled world.
std::string WorldTitle(const Options& options, const platform::HostOptions& host) {
  if (!options.worldTitle.empty()) {
    return options.worldTitle;
  }
  std::filesystem::path folder = options.gameDirGiven ? host.gameFolder : host.driveRoot;
  if (!options.gameDirGiven && !options.driveCGiven) {
    return "Wander";
  }
  folder = folder.lexically_normal();
  if (folder.filename().empty()) {
    folder = folder.parent_path();
  }
  // A game folder named GD/WANDER inside its world's folder takes that folder's name.
  auto lower = [](std::string text) {
    for (char& c : text) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
  };
  if (options.gameDirGiven && lower(folder.filename().string()) == "wander" &&
      lower(folder.parent_path().filename().string()) == "gd") {
    folder = folder.parent_path().parent_path();
  }
  std::string name = std::filesystem::absolute(folder).filename().string();
  return name.empty() ? "Wander" : "Wander: " + name;
}

// The game on the drive made for the host options.
int RunGame(const Options& options, platform::HostOptions host,
            std::unique_ptr<platform::DriveFiles> drive) {
  std::string checkHint = CheckCommand(host);
  std::string restampHint = ToolCommand(host, "restamp");
  LostDisplay lost{{options.screenshot, options.stateFile}, nullptr, std::nullopt};
  platform::HostStandardOutput output;
  platform::HostStandardInput hostInput;
  // A recording of a game that read its standard input gives those bytes again.
  std::optional<platform::MemoryInput> recordedInput;
  if (host.standardInputBytes) {
    recordedInput.emplace(false, std::move(*host.standardInputBytes));
  }
  platform::StandardInput& input =
      recordedInput ? static_cast<platform::StandardInput&>(*recordedInput) : hostInput;
  platform::HostClock clock(host.fixedClock);
  if (!options.headless) {
    if (hostInput.IsConsole()) {
      // A hang-up ends a game in a window as its close button does, which the window library
      // makes of SIGTERM and SIGINT.
      std::signal(SIGHUP, [](int) { ::kill(::getpid(), SIGTERM); });
    } else {
      // Its keys come from standard input, whose wait the request to end must wake.
      platform::EndInputOnTerminationSignals();
    }
    // The window system may lose its display in the middle of the run, deep inside a wait.
    platform::WindowOptions window = options.player.window;
    window.title = WorldTitle(options, host);
    if (window.screenshotFolder.empty()) {
      window.screenshotFolder = DefaultScreenshotFolder();
    }
    window.displayLost = [&lost] {
      if (lost.game != nullptr) {
        EndForLostDisplay(lost.outputs, *lost.game, lost.pending);
      }
    };
    platform::WindowParts parts{.drive = *drive,
                                .output = output,
                                .standardInput = input,
                                .clock = clock,
                                .outputIsConsole = platform::HostStandardOutput::IsConsole(),
                                .scriptedKeys = std::move(host.scriptedKeys),
                                .scriptedKeyTimesMs = std::move(host.scriptedKeyTimesMs)};
    auto backend = MakeWindowPlatform(std::move(parts), window);
    if (!backend) {
      return HostProblem(backend.error());
    }
    return RunOn(**backend, options, lost, checkHint, restampHint);
  }
  // A game without a window ends as at the end of its input when the host asks it to end.
  platform::EndInputOnTerminationSignals();
  platform::HeadlessPlatform backend(
      *drive, output,
      {.keys = std::move(host.scriptedKeys), .clock = &clock, .standardInput = &input});
  return RunOn(backend, options, lost, checkHint, restampHint);
}

// Warns when a recording played again was made on another world than the one on the drive; the
// world is read only for a recording that names one.
void WarnOfOtherWorld(const std::string& recordedWorld, const platform::DriveFiles& drive) {
  if (recordedWorld.empty()) {
    return;
  }
  auto world = DriveWorldHash(drive);
  if (!world) {
    platform::ReportProblem("wander",
                            "warning: the recording's world is not checked: " + world.error());
    return;
  }
  if (std::string line = OtherWorldWarning(recordedWorld, *world); !line.empty()) {
    platform::ReportProblem("wander", line);
  }
}

int Play(const Options& options) {
  platform::HostOptions host;
  if (!options.clock.empty()) {
    host.fixedClock = ParseClock(options.clock);
    if (!host.fixedClock) {
      return HostProblem("--clock wants a time of day as HH:MM:SS.hh, e.g. 21:30:00.00");
    }
  }
  if (!options.player.windowProblem.empty()) {
    return HostProblem(options.player.windowProblem);
  }
  std::string recordedWorld;  // the hash of the world a recording played again was made on
  if (options.keys.starts_with("@")) {
    auto recording = ReadRecording(options.keys.substr(1));
    if (!recording) {
      return HostProblem("--keys: " + recording.error());
    }
    recordedWorld = recording->world;
    if (!host.fixedClock && !recording->clock.empty()) {
      host.fixedClock = ParseClock(recording->clock);
      if (!host.fixedClock) {
        return HostProblem("--keys: the clock \"" + recording->clock + "\" of " +
                           options.keys.substr(1) + " is no HH:MM:SS.hh");
      }
    }
    host.scriptedKeys = std::move(recording->keys);
    host.scriptedKeyTimesMs = std::move(recording->keyTimesMs);
    if (recording->hasInput) {
      host.standardInputBytes = std::move(recording->input);
    }
  } else if (!options.keys.empty()) {
    auto keys = platform::ParseKeyList(options.keys);
    if (!keys) {
      return HostProblem("--keys: " + keys.error());
    }
    host.scriptedKeys = std::move(*keys);
  }
  if (auto outputs =
          CheckOutputFiles(options.screenshot, options.stateFile, options.player.recordFile);
      !outputs) {
    return HostProblem(outputs.error());
  }
  if (options.gameDirGiven) {
    if (auto folder = CheckGameFolder(options.gameDir); !folder) {
      return HostProblem(folder.error());
    }
    host.gameFolder = options.gameDir;
    std::unique_ptr<platform::DriveFiles> drive = platform::MakeHostDrive({}, host.gameFolder);
    WarnOfOtherWorld(recordedWorld, *drive);
    return RunGame(options, std::move(host), std::move(drive));
  }
  std::string driveC = options.driveC;
  if (!options.driveCGiven) {
    auto bundled = DefaultDriveC(options.programFile);
    if (!bundled) {
      return HostProblem(bundled.error());
    }
    driveC = bundled->string();
  }
  // The check looks through the game's own drive, so that what it reads is not read again.
  host.driveRoot = driveC;
  std::unique_ptr<platform::DriveFiles> drive = platform::MakeHostDrive(host.driveRoot, {});
  if (auto checked = CheckDriveC(driveC, *drive); !checked) {
    return HostProblem(checked.error());
  }
  WarnOfOtherWorld(recordedWorld, *drive);
  return RunGame(options, std::move(host), std::move(drive));
}

// The world named alone, or a world file named by --drive-c or --game-dir, as the folder it is
// played from: a world file is unpacked and played as --game-dir there.
platform::Result<void> ResolveWorldOptions(Options& options) {
  std::error_code ignored;
  bool isFile = false;
  WorldNaming naming = WorldNaming::ByShape;
  std::string given = options.world;
  if (options.driveCGiven || options.gameDirGiven) {
    given = options.driveCGiven ? options.driveC : options.gameDir;
    naming = options.driveCGiven ? WorldNaming::DriveC : WorldNaming::GameDir;
    isFile = std::filesystem::is_regular_file(given, ignored);
  }
  if (options.world.empty() && !isFile) {
    return {};
  }
  platform::Result<WorldPlace> place = ResolveWorld(given, naming);
  if (!place) {
    return platform::Problem{place.error()};
  }
  options.driveCGiven = !place->driveC.empty();
  options.gameDirGiven = !place->gameFolder.empty();
  options.driveC = place->driveC.string();
  options.gameDir = place->gameFolder.string();
  if (place->fromWorldFile) {
    std::string name = place->info ? place->info->name : "";
    options.worldTitle =
        "Wander: " + (name.empty() ? std::filesystem::path(given).stem().string() : name);
  }
  return {};
}

}  // namespace

int Main(int argc, char** argv) {
  // A reader that closes standard output costs the text only: the report still shows in the
  // window, and the state and the screenshot are still written.
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  CLI::App app{Description, "wander"};
  UseHelpFormat(app);
  app.add_option(
         "--drive-c", options.driveC,
         "Host folder that serves as drive C; the game folder is its GD\\WANDER, so it must "
         "hold a folder GD")
      ->type_name("DIR");
  auto* gameDir = app.add_option("--game-dir", options.gameDir,
                                 "A world kept in a folder of its own: drive C then holds only "
                                 "the folder GD\\WANDER, which is DIR")
                      ->type_name("DIR");
  gameDir->excludes(app.get_option("--drive-c"));
  app.add_option("WORLD", options.world,
                 "The world to play: a world file (NAME.wander, or a .zip of a game folder), "
                 "unpacked once into $XDG_DATA_HOME/wander/worlds; a drive C folder (it holds a "
                 "folder GD); or a game folder. --drive-c and --game-dir also take a world file")
      ->type_name("")
      ->excludes(gameDir)
      ->excludes(app.get_option("--drive-c"))
      ->configurable(false);
  app.add_flag("--headless", options.headless,
               "Run without a window: the screen in memory only, the report on standard output "
               "without prompt")
      ->configurable(false);
  app.add_option("--keys", options.keys, KeysHelp)->type_name("LIST")->configurable(false);
  app.add_option("--clock", options.clock,
                 "Fix the time of day the clock reports (the hour tints the world), as HH:MM:SS or "
                 "HH:MM:SS.hh")
      ->type_name("TIME")
      ->configurable(false);
  app.add_option("--screenshot", options.screenshot,
                 "When the program ends, write the screen as an indexed 320x200 PNG")
      ->type_name("FILE.png")
      ->configurable(false);
  app.add_option("--state", options.stateFile,
                 "When the program ends, write the end, the hero, the map and the palette as JSON")
      ->type_name("FILE.json")
      ->configurable(false);
  AddPlayerOptions(app, options.player);
  std::error_code ignored;
  options.programFile = std::filesystem::read_symlink("/proc/self/exe", ignored);
  if (options.programFile.empty() && argc > 0) {
    options.programFile = std::filesystem::absolute(argv[0], ignored);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : HostProblemStatus;
  }
  // The settings file comes after the command line, which overrides it.
  if (auto settings = ApplySettingsFile(app, options.player); !settings) {
    return HostProblem(settings.error());
  }
  options.driveCGiven = app.count("--drive-c") > 0;
  options.gameDirGiven = app.count("--game-dir") > 0;
  if (auto world = ResolveWorldOptions(options); !world) {
    return HostProblem(world.error());
  }
  // The window's last full screen state stays in the settings file for the next game.
  std::filesystem::path settingsFile = SettingsFile(app, options.player);
  options.player.window.fullscreenChanged = [settingsFile](bool fullscreen) -> std::string {
    if (auto remembered = RememberFullscreen(settingsFile, fullscreen); !remembered) {
      platform::ReportProblem("wander", remembered.error());
      return "Full screen not remembered: the terminal says why";
    }
    return {};
  };
  options.player.window.drawNotices = DrawNotices;
  return Play(options);
}

}  // namespace wander::app

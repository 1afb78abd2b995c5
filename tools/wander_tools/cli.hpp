// The command line of wander-tools: what every subcommand shares, and the one way to add one.
//
// The subcommands come in groups, one group to a folder (check/, pictures/, sources/, tiled/,
// preview/). A group is one function `void AddXCommands(CommandLine& line)`, defined in the
// folder's *_commands.cpp, declared below and listed in Groups in main.cpp, whose order is the
// order of --help. In it, line.Add makes each subcommand with the run that gives its exit status:
//
//   CLI::App& tiles = line.Add(line.app, "tiles", "A contact sheet of every tile.",
//                              [&line] { return RunTiles(line.settings); });
//   AddWorldOptions(tiles, line.settings);
//   AddOutput(tiles, line.settings.output, "PNG picture");
//
// Options fill line.settings; a run happens once the whole command line has been read and checked,
// and main returns its status. Runs report their own problems and throw nothing to carry a status.
// Only the files that set up options include <CLI/CLI.hpp>; they are built into the program alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pictures/converters.hpp"
#include "platform/result.hpp"
#include "runtime/errors.hpp"
#include "tool_session.hpp"

namespace CLI {
class App;
}

namespace wander::tools {

// The exit statuses besides 0.
constexpr int Failed = 1;         // the world has errors, or a conversion or a write failed
constexpr int OptionProblem = 2;  // the options are wrong, or name no world

// What the options of the subcommands fill; only one subcommand runs, so they share one.
struct Settings {
  std::string driveC;
  std::string gameDir;
  bool json = false;
  std::string map;
  int hour = 12;
  std::string hero;
  int scale = 1;
  int windowScale = 0;  // the preview's; 0 fits the desktop
  std::string input;
  std::vector<std::string> inputs;
  std::string output;
  std::string dot;
  std::string sources;
  std::string previews;
  std::string order;
};

// The command line being made: the program's app, the settings its options fill, and the exit
// status of the subcommand that ran.
struct CommandLine {
  explicit CommandLine(CLI::App& programApp) : app(programApp) {}

  CLI::App& app;
  Settings settings;
  int status = 0;

  // A subcommand of parent (the app, or a group such as "grh") with the layout of all of them;
  // run gives its exit status.
  CLI::App& Add(CLI::App& parent, const char* name, const char* help, std::function<int()> run);
  // A subcommand that only holds subcommands, one of which must be given.
  CLI::App& AddGroup(CLI::App& parent, const char* name, const char* help);
};

// The groups of subcommands, each in its folder's *_commands.cpp.
void AddCheckCommands(CommandLine& line);    // check
void AddPictureCommands(CommandLine& line);  // render, world, tiles, grh, palette
void AddSourceCommands(CommandLine& line);   // build, new, import, restamp
namespace tiled {
void AddTiledCommands(CommandLine& line);  // tiled export, tiled import
}
namespace preview {
void AddPreviewCommands(CommandLine& line);  // preview
}

// --drive-c DIR and --game-dir DIR, of which at most one may be given.
void AddWorldOptions(CLI::App& command, Settings& settings);
// -o/--output, required.
void AddOutput(CLI::App& command, std::string& output, const char* kind);
// --hour 0..23.
void AddHour(CLI::App& command, int& hour);

// The world the options name: --game-dir, --drive-c, or the bundled world. nullopt (and the
// reason on standard error) when there is none.
std::optional<WorldLocation> Locate(const Settings& settings);
// Tells each warning on standard error, as "wander-tools: warning: ...".
void Warn(const Warnings& warnings);
// Tells the warnings, and the problem when the outcome is a failure; the exit status.
int Finish(const platform::Result<void>& outcome, const Warnings& warnings = {});
// Says where the game stops; the exit status.
int GameStops(const runtime::RuntimeError& failure);

}  // namespace wander::tools

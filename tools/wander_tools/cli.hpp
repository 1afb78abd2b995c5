// The command line of wander-tools: what every subcommand shares, and the one way to add one.
//
// The subcommands come in groups, one group to a folder (check/, pictures/, sources/, tiled/,
// preview/, replay/). A group is one function `void AddXCommands(CommandLine& line)`, defined in
// the folder's *_commands.cpp, declared below and listed in Groups in main.cpp, whose order is the
// order of --help. In it, line.Add makes each subcommand with the run that gives its exit status,
// and the Command it gives takes the options:
//
//   Command tiles = line.Add(line.program, "tiles", "A contact sheet of every tile.",
//                            [&line] { return RunTiles(line.settings); });
//   AddWorldOptions(tiles, line.settings);
//   tiles.Add("--scale", line.settings.scale, "Make each pixel N x N pixels").Range(1, 16);
//
// Options fill line.settings; a run happens once the whole command line has been read and checked,
// and Main returns its status. Runs report their own problems and throw nothing to carry a status.
// The option parser is CLI11, behind Command and Option: cli.cpp is the one file that includes it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pictures/converters.hpp"
#include "platform/result.hpp"
#include "runtime/errors.hpp"
#include "tool_session.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace wander::tools {

class ScratchFolder;  // sources/world_build.hpp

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
  bool accept = false;  // restamp's: keep the present tile order instead
  bool replace = false;
  bool singleFile = false;
  std::string page;  // publish's page folder
  // pack's: the world's words for world.json, and whether errors refuse it.
  std::string name;
  std::string author;
  std::string licence;
  std::string worldVersion;
  std::string description;
  bool strict = false;
  bool stored = false;  // pack's: no file deflated
};

// An option just added to a command, to say more of it; each call gives the option back.
class Option {
 public:
  explicit Option(CLI::Option* option) : option_(option) {}
  // The option must be given.
  Option& Required();
  // What --help shows for its value, as "DIR".
  Option& TypeName(const char* name);
  // A whole number from lowest to highest.
  Option& Range(int lowest, int highest);
  // One of these words.
  Option& OneOf(std::vector<std::string> words);
  // A folder that exists.
  Option& ExistingFolder();

 private:
  CLI::Option* option_;
};

// A subcommand (or the program itself), to add options to. names: "-o,--output" for an option,
// "MAP" for a positional; help: the text --help shows for it.
class Command {
 public:
  explicit Command(CLI::App& app) : app_(&app) {}
  Option Add(const char* names, std::string& value, const char* help);
  Option Add(const char* names, int& value, const char* help);
  Option Add(const char* names, std::vector<std::string>& values, const char* help);
  Option Flag(const char* names, bool& value, const char* help);
  // The parser's own subcommand, for cli.cpp.
  CLI::App& App() const { return *app_; }

 private:
  CLI::App* app_;
};

// The command line being made: the program, the settings its options fill, and the exit status
// of the subcommand that ran.
struct CommandLine {
  explicit CommandLine(CLI::App& app) : program(app) {}

  Command program;
  Settings settings;
  int status = 0;

  // A subcommand of parent (the program, or a group such as "grh") with the layout of all of
  // them; run gives its exit status.
  Command Add(Command parent, const char* name, const char* help, std::function<int()> run);
  // A subcommand that only holds subcommands, one of which must be given.
  Command AddGroup(Command parent, const char* name, const char* help);
};

// A group of subcommands added to the command line.
using CommandGroup = void (*)(CommandLine& line);

// Reads the command line and runs the subcommand it names; the exit status: 0 when all went well,
// 1 when the world has errors or a conversion failed, 2 for a problem with the options.
// description: the program's --help text; groups: every group, in the order --help lists them.
int Main(int argc, char** argv, const char* description, std::span<const CommandGroup> groups);

// The groups of subcommands, each in its folder's *_commands.cpp.
void AddCheckCommands(CommandLine& line);    // check
void AddPictureCommands(CommandLine& line);  // render, world, tiles, grh, palette
void AddSourceCommands(CommandLine& line);   // build, new, import, restamp
void AddPublishCommands(CommandLine& line);  // publish
namespace tiled {
void AddTiledCommands(CommandLine& line);  // tiled export, tiled import
}
namespace preview {
void AddPreviewCommands(CommandLine& line);  // preview
}
namespace replay {
void AddReplayCommands(CommandLine& line);  // replay
}

// The world that pack and publish name: settings.sources told apart by its shape (sources are
// built into scratch, which then holds them), or --drive-c / --game-dir; nullopt (and why on
// standard error) when there is none.
std::optional<WorldLocation> PackSource(const Settings& settings,
                                        std::unique_ptr<ScratchFolder>& scratch);

// --drive-c DIR and --game-dir DIR, of which at most one may be given.
void AddWorldOptions(Command command, Settings& settings);
// -o/--output, required.
void AddOutput(Command command, std::string& output, const char* kind);
// --hour 0..23.
void AddHour(Command command, int& hour);

// The world the options name: --game-dir, --drive-c (either may name a world file, which is
// unpacked as the game unpacks it), or the bundled world. nullopt (and the reason on standard
// error) when there is none.
std::optional<WorldLocation> Locate(const Settings& settings);
// Tells each warning on standard error, as "wander-tools: warning: ...".
void Warn(const Warnings& warnings);
// Tells the warnings, and the problem when the outcome is a failure; the exit status.
int Finish(const platform::Result<void>& outcome, const Warnings& warnings = {});
// Says where the game stops; the exit status.
int GameStops(const runtime::RuntimeError& failure);

}  // namespace wander::tools

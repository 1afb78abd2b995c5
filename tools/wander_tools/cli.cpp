// The command line of wander-tools: subcommands and options made with CLI11, the one file that
// includes it; finding the world, and telling how a run went.
#include "cli.hpp"

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <utility>

#include "app/common/default_drive.hpp"
#include "app/common/world_argument.hpp"
#include "platform/host/host_streams.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// A subcommand with the layout of all of them.
CLI::App& Subcommand(Command parent, const char* name, const char* help) {
  // The parent App owns the new one, so the reference holds for as long as the program's App in
  // Main lives.
  CLI::App* command = parent.App().add_subcommand(name, help);
  command->get_formatter()->column_width(30);
  return *command;
}

}  // namespace

// Like the setters below, this changes the parser's own option through the pointer and returns the
// wrapper, so calls chain on the temporary that Command::Add gives. Keep a copy of it, not the
// reference, beyond that statement.
Option& Option::Required() {
  option_->required();
  return *this;
}

Option& Option::TypeName(const char* name) {
  option_->type_name(name);
  return *this;
}

// Both ends are allowed: with Range(0, 23), 23 passes and 24 is a parse error, which Main turns
// into OptionProblem.
Option& Option::Range(int lowest, int highest) {
  option_->check(CLI::Range(lowest, highest));
  return *this;
}

// IsMember has no filter here, so the letter case must match too.
Option& Option::OneOf(std::vector<std::string> words) {
  option_->check(CLI::IsMember(std::move(words)));
  return *this;
}

Option& Option::ExistingFolder() {
  option_->check(CLI::ExistingDirectory);
  return *this;
}

// The parser keeps a reference to value and writes to it while parsing, so value must outlive the
// parse. If the option is not given, the value set beforehand stays as the default.
Option Command::Add(const char* names, std::string& value, const char* help) {
  return Option(app_->add_option(names, value, help));
}

Option Command::Add(const char* names, int& value, const char* help) {
  return Option(app_->add_option(names, value, help));
}

Option Command::Add(const char* names, std::vector<std::string>& values, const char* help) {
  return Option(app_->add_option(names, values, help));
}

Option Command::Flag(const char* names, bool& value, const char* help) {
  return Option(app_->add_flag(names, value, help));
}

// Nothing runs here: run is stored, and its status lands in this object. The callback holds this,
// so the CommandLine must stay in place until parsing ends, as the local one in Main does.
Command CommandLine::Add(Command parent, const char* name, const char* help,
                         std::function<int()> run) {
  CLI::App& command = Subcommand(parent, name, help);
  // The callback runs once the whole command line has been read and checked.
  command.callback([this, run = std::move(run)] { status = run(); });
  return Command(command);
}

Command CommandLine::AddGroup(Command parent, const char* name, const char* help) {
  CLI::App& group = Subcommand(parent, name, help);
  // Exactly one subcommand must follow; the group's name alone is a parse error.
  group.require_subcommand(1);
  return Command(group);
}

// The first option is kept in drive so that the second can exclude it; giving both is a parse
// error. Giving neither is allowed, and Locate then takes the bundled world.
void AddWorldOptions(Command command, Settings& settings) {
  CLI::Option* drive =
      command.App()
          .add_option("--drive-c", settings.driveC,
                      "Host folder that serves as drive C; the world is its gd/wander (by "
                      "default the bundled world). A world file (.wander, .zip) too")
          ->type_name("DIR");
  command.App()
      .add_option("--game-dir", settings.gameDir,
                  "The game folder itself (what the game calls C:\\GD\\WANDER), instead of "
                  "--drive-c; or a world file")
      ->type_name("DIR")
      ->excludes(drive);
}

void AddOutput(Command command, std::string& output, const char* kind) {
  command.App()
      .add_option("-o,--output", output, std::string("The ") + kind + " to write")
      ->required()
      ->type_name("FILE");
}

void AddHour(Command command, int& hour) {
  command
      .Add("--hour", hour,
           "The hour of the clock, 0..23, whose colours tint attributes 2 and 10 "
           "(default 12, the day)")
      .Range(0, 23);
}

// Tries a world file first, then --game-dir, then --drive-c, then the bundled world. A named place
// that fails is reported and ends the search, so a mistyped path does not quietly fall back to the
// bundled world.
std::optional<WorldLocation> Locate(const Settings& settings) {
  std::error_code status;
  const std::string& named = settings.gameDir.empty() ? settings.driveC : settings.gameDir;
  // With the error code, a path that cannot be examined counts as no file and goes on to the
  // folder tests, which report it.
  if (!named.empty() && fs::is_regular_file(named, status)) {
    auto place = app::ResolveWorld(named, app::WorldNaming::GameDir);
    if (!place) {
      platform::ReportProblem("wander-tools", place.error());
      return std::nullopt;
    }
    // A world file gives a game folder whichever option named it, so a file under --drive-c does
    // not get the drive C form used below.
    return WorldLocation::GameFolder(place->gameFolder);
  }
  if (!settings.gameDir.empty()) {
    if (!fs::is_directory(settings.gameDir, status)) {
      platform::ReportProblem("wander-tools", "the game folder \"" + settings.gameDir +
                                                  "\" does not exist or is no folder");
      return std::nullopt;
    }
    return WorldLocation::GameFolder(settings.gameDir);
  }
  if (!settings.driveC.empty()) {
    if (!fs::is_directory(settings.driveC, status)) {
      platform::ReportProblem("wander-tools", "the drive C folder \"" + settings.driveC +
                                                  "\" does not exist or is no folder");
      return std::nullopt;
    }
    return WorldLocation(settings.driveC);
  }
  // The link names the running program, from which the bundled world is found. If it cannot be
  // read, program is empty and nothing is thrown.
  fs::path program = fs::read_symlink("/proc/self/exe", status);
  auto bundled = app::DefaultDriveC(program);
  if (!bundled) {
    platform::ReportProblem("wander-tools", bundled.error());
    return std::nullopt;
  }
  return WorldLocation(*bundled);
}

void Warn(const Warnings& warnings) {
  for (const std::string& warning : warnings) {
    platform::ReportProblem("wander-tools", "warning: " + warning);
  }
}

// Warnings come first, so they are told even when the outcome is a failure. They do not change the
// status: success with warnings still gives 0.
int Finish(const platform::Result<void>& outcome, const Warnings& warnings) {
  Warn(warnings);
  if (!outcome) {
    platform::ReportProblem("wander-tools", outcome.error());
    return Failed;
  }
  return 0;
}

int GameStops(const runtime::RuntimeError& failure) {
  platform::ReportProblem("wander-tools", "the game stops here: " + ReportLine(failure));
  return Failed;
}

int Main(int argc, char** argv, const char* description, std::span<const CommandGroup> groups) {
  CLI::App app{description, "wander-tools"};
  app.require_subcommand(1);
  app.get_formatter()->column_width(30);
  CommandLine line(app);
  // The groups must be added before parsing, since they define the subcommands and options that
  // the parser knows.
  for (CommandGroup add : groups) {
    add(line);
  }

  try {
    // The chosen run happens inside this call, so what it throws reaches the handlers below.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Asking for help also arrives as a ParseError; exit prints the text and gives 0 for it. The
    // parser's other codes are folded into OptionProblem. This handler must stay before the one
    // for std::exception, from which ParseError derives.
    int status = app.exit(error);
    return status == 0 ? 0 : OptionProblem;
  } catch (const std::exception& failure) {
    // A host problem no subcommand foresaw (a folder that cannot be listed, a full disk): said
    // plainly instead of ending the program abruptly.
    platform::ReportProblem("wander-tools", failure.what());
    return Failed;
  }
  return line.status;
}

}  // namespace wander::tools

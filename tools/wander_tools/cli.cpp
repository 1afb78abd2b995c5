// What the subcommands of wander-tools share: the way they are added, finding the world, the
// options most of them take, and telling how a run went.
#include "cli.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <utility>

#include "app/default_drive.hpp"
#include "platform/host/host_streams.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// A subcommand with the layout of all of them.
CLI::App& Subcommand(CLI::App& parent, const char* name, const char* help) {
  CLI::App* command = parent.add_subcommand(name, help);
  command->get_formatter()->column_width(30);
  return *command;
}

}  // namespace

std::optional<WorldLocation> Locate(const Settings& settings) {
  std::error_code status;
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
  fs::path program = fs::read_symlink("/proc/self/exe", status);
  auto bundled = app::DefaultDriveC(program);
  if (!bundled) {
    platform::ReportProblem("wander-tools", bundled.error());
    return std::nullopt;
  }
  return WorldLocation(*bundled);
}

void AddWorldOptions(CLI::App& command, Settings& settings) {
  CLI::Option* drive =
      command
          .add_option("--drive-c", settings.driveC,
                      "Host folder that serves as drive C; the world is its gd/wander (by "
                      "default the bundled world)")
          ->type_name("DIR");
  command
      .add_option("--game-dir", settings.gameDir,
                  "The game folder itself (what the game calls C:\\GD\\WANDER), instead of "
                  "--drive-c")
      ->type_name("DIR")
      ->excludes(drive);
}

void Warn(const Warnings& warnings) {
  for (const std::string& warning : warnings) {
    platform::ReportProblem("wander-tools", "warning: " + warning);
  }
}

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

CLI::App& CommandLine::Add(CLI::App& parent, const char* name, const char* help,
                           std::function<int()> run) {
  CLI::App& command = Subcommand(parent, name, help);
  // The callback runs once the whole command line has been read and checked.
  command.callback([this, run = std::move(run)] { status = run(); });
  return command;
}

CLI::App& CommandLine::AddGroup(CLI::App& parent, const char* name, const char* help) {
  CLI::App& group = Subcommand(parent, name, help);
  group.require_subcommand(1);
  return group;
}

void AddOutput(CLI::App& command, std::string& output, const char* kind) {
  command.add_option("-o,--output", output, std::string("The ") + kind + " to write")
      ->required()
      ->type_name("FILE");
}

void AddHour(CLI::App& command, int& hour) {
  command
      .add_option("--hour", hour,
                  "The hour of the clock, 0..23, whose colours tint attributes 2 and 10 "
                  "(default 12, the day)")
      ->check(CLI::Range(0, 23));
}

}  // namespace wander::tools

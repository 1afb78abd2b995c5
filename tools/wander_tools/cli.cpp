// The command line of wander-tools.
#include "cli.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/default_drive.hpp"
#include "check.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

constexpr int Failed = 1;
constexpr int OptionProblem = 2;

constexpr const char* Description =
    "wander-tools: tools for the makers of Wander worlds. They read a game folder exactly as the "
    "game does, with the game's own code, and never write into it.\n"
    "The world is the folder GD\\WANDER of drive C, a host folder chosen with --drive-c (by "
    "default the bundled world).";

// The drive C folder: the option's, or the bundled world's.
std::optional<fs::path> DriveC(const std::string& option) {
  if (!option.empty()) {
    std::error_code status;
    if (!fs::is_directory(option, status)) {
      std::cerr << "wander-tools: the drive C folder \"" << option
                << "\" does not exist or is no folder\n";
      return std::nullopt;
    }
    return fs::path(option);
  }
  std::error_code ignored;
  fs::path program = fs::read_symlink("/proc/self/exe", ignored);
  std::string problem;
  auto bundled = app::DefaultDriveC(program, problem);
  if (!bundled) {
    std::cerr << "wander-tools: " << problem << "\n";
  }
  return bundled;
}

void AddDriveOption(CLI::App& command, std::string& driveC) {
  command
      .add_option("--drive-c", driveC,
                  "Host folder that serves as drive C; the world is its gd/wander (by default "
                  "the bundled world)")
      ->type_name("DIR");
}

int RunCheck(const std::string& driveOption, bool json) {
  auto driveC = DriveC(driveOption);
  if (!driveC) {
    return OptionProblem;
  }
  CheckResult result = CheckWorld(*driveC);
  if (json) {
    std::cout << ToJson(result).dump(2) << "\n";
  } else {
    std::cout << FormatText(result);
  }
  return result.HasErrors() ? Failed : 0;
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App app{Description, "wander-tools"};
  app.require_subcommand(1);
  app.get_formatter()->column_width(30);

  std::string driveC;
  bool json = false;
  CLI::App* check = app.add_subcommand(
      "check",
      "Read the world as the game would and list every problem: errors (where the game would "
      "stop with a failure report, with that report's message and number) and warnings (what "
      "works but surprises). Exit status 1 when there are errors.");
  AddDriveOption(*check, driveC);
  check->add_flag("--json", json, "Write the problems as JSON, for editors and CI");
  check->callback([&] { throw CLI::RuntimeError(RunCheck(driveC, json)); });

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& done) {
    return done.get_exit_code();
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : OptionProblem;
  }
  return 0;
}

}  // namespace wander::tools

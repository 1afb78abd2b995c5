// The subcommand "check" of wander-tools.
#include <iostream>

#include "check.hpp"
#include "cli.hpp"

namespace wander::tools {

namespace {

// Runs one check of a world and turns its outcome into printed output and an exit status.
// AddCheckCommands registers the options and a callback; the callback reaches this function only
// after the options have filled the shared Settings. Locate then finds the world, CheckWorld
// gathers the problems, and the result goes to standard output as JSON or text.
int RunCheck(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  CheckResult result = CheckWorld(*location, settings.sources);
  if (settings.json) {
    std::cout << FormatJson(result) << "\n";
    // Returns before the text heading, so standard output holds the JSON alone. Warnings by
    // themselves leave the status at 0.
    return result.HasErrors() ? Failed : 0;
  }
  // Without a world named, a clean summary would not say which world was clean.
  if (settings.driveC.empty() && settings.gameDir.empty()) {
    std::cout << "the bundled world, " << location->GameFolderPath().string()
              << " (--drive-c DIR checks the world built into DIR):\n";
  }
  std::cout << FormatText(result);
  return result.HasErrors() ? Failed : 0;
}

}  // namespace

void AddCheckCommands(CommandLine& line) {
  // The callback and the options keep referring to this object after the function returns, so the
  // CommandLine must outlive the run.
  Settings& settings = line.settings;
  Command check = line.Add(
      line.program, "check",
      "Read the world as the game would and list every problem at its cause: errors (where the "
      "game would stop with a failure report, with that report's message and number, and tile "
      "numbers that moved since the world's last tile.lst, line ends the game misreads) and "
      "warnings (what works but surprises: a landing on a blocking cell, a short boundary.lst, "
      "pictures not 16 x 16, ...). Ends with one line saying what was checked. Exit status 1 "
      "when there are errors.",
      [&] { return RunCheck(settings); });
  AddWorldOptions(check, settings);
  check.Flag("--json", settings.json, "Write the problems as JSON, for editors and CI");
  check
      .Add("--sources", settings.sources,
           "Also compare the tile numbers with the manifest of these world sources")
      .TypeName("SRC");
}

}  // namespace wander::tools

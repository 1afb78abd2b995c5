// What the subcommands of wander-tools share: the settings they fill, finding the world, and the
// options every subcommand takes.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pictures/converters.hpp"
#include "runtime/errors.hpp"
#include "tool_session.hpp"

namespace wander::tools {

constexpr int Failed = 1;
constexpr int OptionProblem = 2;

struct Settings {
  std::string driveC;
  std::string gameDir;
  bool json = false;
  std::string map;
  int hour = 12;
  std::string hero;
  int scale = 1;
  std::string input;
  std::vector<std::string> inputs;
  std::string output;
  std::string dot;
  std::string sources;
  std::string previews;
  std::string order;
};

// The world the options name: --game-dir, --drive-c, or the bundled world. nullopt (and the
// reason on standard error) when there is none.
std::optional<WorldLocation> Locate(const Settings& settings);

// --drive-c DIR and --game-dir DIR, of which at most one may be given.
void AddWorldOptions(CLI::App& command, Settings& settings);

// A subcommand with the layout of all of them.
CLI::App* AddCommand(CLI::App& parent, const char* name, const char* help);
// -o/--output, required.
void AddOutput(CLI::App& command, std::string& output, const char* kind);
// --hour 0..23.
void AddHour(CLI::App& command, int& hour);

// Tells each warning on standard error, as "wander-tools: warning: ...".
void Warn(const Warnings& warnings);
// Tells the warnings, and the problem when the outcome is a failure; the exit status.
int Finish(const platform::Result<void>& outcome, const Warnings& warnings = {});
// Says where the game stops; the exit status.
int GameStops(const runtime::RuntimeError& failure);

// The subcommands that make and mend worlds: build, import, new, restamp.
void AddMakingCommands(CLI::App& app, Settings& settings);

}  // namespace wander::tools

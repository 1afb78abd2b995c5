// The options for players: the window, the settings file, key bindings, pads, screenshots,
// recordings.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.hpp"
#include "platform/window/window_options.hpp"

namespace CLI {
class App;
}  // namespace CLI

namespace wander::app {

struct PlayerOptions {
  // The window's options, each resolved as it is read: names of keys and buttons become their
  // numbers, the default bindings come first. An empty screenshot folder is the pictures
  // folder's Wander, looked up only for a game with a window.
  platform::WindowOptions window;
  // Why a window option's value is wrong (a name that is no key or button), for the program to
  // say before anything runs; empty when all are right.
  std::string windowProblem;
  std::string recordFile;    // --record: where the recording of the game goes
  std::string settingsFile;  // --config: the settings file named on the command line
};

// Adds the window's options (one for each field of platform::WindowOptions a player sets),
// --config (the settings file, read after the command line, which overrides it), --version and
// --record to app; their values land in player when app parses.
void AddPlayerOptions(CLI::App& app, PlayerOptions& player);

// The settings file in force after app parsed the command line: the one --config names, else
// the default (which need not exist).
std::filesystem::path SettingsFile(const CLI::App& app, const PlayerOptions& player);

// Reads the settings file in force (settings_file.hpp) after app parsed the command line, and
// sets each option it names that the command line did not give (nor an option that excludes
// it), as if given there. The problem, "FILE:LINE: what is wrong", for a line that cannot be
// read, an unknown setting (with the name meant, where one is close), a flag that is not true
// or false, a list for one value, or a value the option refuses; or the file's own problem (a
// --config file that does not exist, no regular file, too large).
platform::Result<void> ApplySettingsFile(CLI::App& app, const PlayerOptions& player);

}  // namespace wander::app

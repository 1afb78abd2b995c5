// The options for players: the window, the settings file, key bindings, pads, screenshots,
// recordings.
#pragma once

#include <filesystem>
#include <string>

#include "platform/window/window_options.hpp"

namespace CLI {
class App;
}  // namespace CLI

namespace wander::app {

struct PlayerOptions {
  // The window's options, each resolved as it is read: names of keys and buttons become their
  // numbers, the default bindings come first, an empty screenshot folder is the pictures
  // folder's Wander.
  platform::WindowOptions window;
  // Why a window option's value is wrong (a name that is no key or button), for the program to
  // say before anything runs; empty when all are right.
  std::string windowProblem;
  std::string recordFile;  // --record: where the recording of the game goes
};

// Adds the window's options (--scale, --fullscreen, --square-pixels, --bind, --screenshot-dir,
// --screenshot-key, --screenshot-as-shown, --pad-esc), --config (the settings file, read before
// the command line, which overrides it), --version and --record to app; their values land in
// player when app parses.
void AddPlayerOptions(CLI::App& app, PlayerOptions& player);

// The settings file in force after app parsed: the one --config names, else the default
// (which need not exist); empty when there is none.
std::filesystem::path SettingsFile(const CLI::App& app);

}  // namespace wander::app

// The options for players: the settings file, key bindings, pads, screenshots, recordings.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

#include "app/backends.hpp"

namespace wander::app {

struct PlayerOptions {
  std::string recordFile;  // --record: where the recording of the game goes
};

// Adds --config (the settings file, read before the command line, which overrides it),
// --version, --bind, --screenshot-dir, --screenshot-key, --screenshot-as-shown, --pad-esc and
// --record to app; their values land in window and player when app parses.
void AddPlayerOptions(CLI::App& app, WindowSettings& window, PlayerOptions& player);

// The settings file in force after app parsed: the one --config names, else the default
// (which need not exist); empty when there is none.
std::filesystem::path SettingsFile(const CLI::App& app);

}  // namespace wander::app

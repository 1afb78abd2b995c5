// Checks of the command line made before a run starts: the drive, the game folder, the clock and
// the files the run writes at its end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace wander::app {

// Why a folder cannot serve as drive C: missing, not a folder, or holding no folder GD (in any
// letter case), so holding no world; empty when it can. Nothing is written before this is asked,
// so a folder given by mistake is left as it was.
std::string DriveCProblem(const std::filesystem::path& folder);

// Why a folder cannot serve as the game folder; empty when it can.
std::string GameFolderProblem(const std::filesystem::path& folder);

// A time of day written as HH:MM:SS or HH:MM:SS.hh, two digits each, nothing before or after;
// nullopt for anything else.
std::optional<platform::TimeOfDay> ParseClock(const std::string& text);

// Why the files named for the screenshot and the state cannot both be written: the same file
// named for both. Empty when they can (or either is not named).
std::string OutputFilesProblem(const std::string& screenshot, const std::string& stateFile);

}  // namespace wander::app

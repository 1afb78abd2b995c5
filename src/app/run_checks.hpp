// Checks of the command line made before a run starts: the drive, the game folder, the clock and
// the files the run writes at its end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::app {

// Whether a folder can serve as drive C, looked at through the drive on it that the game will
// use; the problem says why not: missing, not a folder, or holding no folder GD (in any letter
// case), so holding no world. Nothing is written before this is asked, so a folder given by
// mistake is left as it was.
platform::Result<void> CheckDriveC(const std::filesystem::path& folder,
                                   platform::DriveFiles& drive);

// Whether a folder can serve as the game folder; the problem says why not.
platform::Result<void> CheckGameFolder(const std::filesystem::path& folder);

// A time of day written as HH:MM:SS or HH:MM:SS.hh, two digits each, nothing before or after;
// nullopt for anything else.
std::optional<platform::TimeOfDay> ParseClock(const std::string& text);

// Whether the files named for the screenshot, the state and the recording can all be written
// (any may be unnamed): no two name the same file, through links and hard links alike, and the
// recording's folder is there to write in and its name is no folder. The problem names the
// options and the file.
platform::Result<void> CheckOutputFiles(const std::string& screenshot, const std::string& stateFile,
                                        const std::string& recordFile = {});

}  // namespace wander::app

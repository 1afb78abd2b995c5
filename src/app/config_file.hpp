// The settings file: what the program itself writes into it.
#pragma once

#include <filesystem>
#include <string>

namespace wander::app {

// Sets "fullscreen" in the settings file to the given state, keeping every other line as it
// is; makes the file (and its folder) when there is none. The file is written whole under a
// scratch name and then renamed. False with error set when it cannot be written.
bool RememberFullscreen(const std::filesystem::path& file, bool fullscreen, std::string& error);

}  // namespace wander::app

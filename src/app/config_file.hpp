// The settings file: what the program itself writes into it.
#pragma once

#include <filesystem>

#include "platform/result.hpp"

namespace wander::app {

// Sets "fullscreen" in the settings file to the given state, keeping every other line as it
// is; makes the file (and its folder) when there is none. The file is written whole under a
// scratch name and then renamed. The problem names the file when it cannot be read or written.
platform::Result<void> RememberFullscreen(const std::filesystem::path& file, bool fullscreen);

}  // namespace wander::app

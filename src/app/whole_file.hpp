// Files the program writes for the player, written whole.
#pragma once

#include <filesystem>
#include <string>

namespace wander::app {

// Writes text to file whole: under a scratch name in its folder, then renamed. False with error
// set when it cannot be written.
bool WriteFileWhole(const std::filesystem::path& file, const std::string& text,
                    std::string& error);

}  // namespace wander::app

// The desktop's folders for a user's settings and pictures.
#pragma once

#include <filesystem>

namespace wander::app {

// $XDG_CONFIG_HOME/wander/wander.conf, or ~/.config/wander/wander.conf; empty without a home.
std::filesystem::path DefaultConfigFile();

// The user's pictures folder with "Wander" added: $XDG_PICTURES_DIR, else the one that
// user-dirs.dirs of the settings folder names, else ~/Pictures; empty without a home.
std::filesystem::path DefaultScreenshotFolder();

}  // namespace wander::app

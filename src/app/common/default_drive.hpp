// Where drive C is when no --drive-c is given: the bundled world, in the build tree or installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace wander::app {

// The drive C folder of the bundled world. An installed world (share/wander/drive_c beside the
// program's bin folder) is copied once into the user's data folder ($XDG_DATA_HOME/wander/drive_c,
// by default ~/.local/share/wander/drive_c), because the game writes "tile.lst" at every start
// and the install folder may not be writable; the copy keeps the files' modification times, which
// give the tile numbers. The copy is made in a scratch folder of its own, marked complete as its
// last step and renamed into place, so starts made at the same time agree on one whole copy, and
// a copy cut off midway is made again. Otherwise the world of the build tree. The problem
// when there is none, when neither XDG_DATA_HOME nor HOME is set, or when the copy
// cannot be made.
platform::Result<std::filesystem::path> DefaultDriveC(const std::filesystem::path& programFile);

}  // namespace wander::app

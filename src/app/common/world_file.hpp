// Opening a world file (NAME.wander, or a plain .zip of a game folder): checked, and unpacked
// once into the user's data folder, where it is played as a game folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/common/world_info.hpp"
#include "platform/result.hpp"

namespace wander::app {

struct OpenedWorldFile {
  // The game folder the file was unpacked into: $XDG_DATA_HOME/wander/worlds/HASH.
  std::filesystem::path gameFolder;
  // What its world.json says; none for a plain .zip, which is played all the same.
  std::optional<WorldInfo> info;
  // The WorldHash of its game files.
  std::string hash;
};

// Reads the world file (never writing it), checks its archive against the limits of a world and
// every entry's checksum, reads world.json when there is one, and unpacks the game files into
// worlds/HASH of the user's data folder with the safe first start of the bundled world's copy:
// starts at the same time agree, an unpack cut off is made again. Each file gets its entry's
// time; where world.json's tile order and those times disagree (an archive rewritten by another
// tool), the tile files get times that list in the tile order. A folder unpacked before gets
// those tile times again where they differ. world.json, cover.png, the tile list and dot files
// are not unpacked. The problem, one line: why the file cannot be played.
platform::Result<OpenedWorldFile> OpenWorldFile(const std::filesystem::path& file);

}  // namespace wander::app

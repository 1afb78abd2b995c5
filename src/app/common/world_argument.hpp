// What a world named on a command line is: a world file, a drive C folder or a game folder.
#pragma once

#include <filesystem>
#include <optional>

#include "app/common/world_info.hpp"
#include "platform/result.hpp"

namespace wander::app {

// How the world was named: alone, told apart by its shape, or by --drive-c or --game-dir.
enum class WorldNaming { ByShape, DriveC, GameDir };

// Where the world is, once a world file among them is unpacked: exactly one of the two folders
// is set. Neither is checked to exist; the callers say that in their own words.
struct WorldPlace {
  std::filesystem::path driveC;      // a host folder that serves as drive C
  std::filesystem::path gameFolder;  // the game folder itself
  // The world file's world.json, when the world came from a world file that has one.
  std::optional<WorldInfo> info;
  bool fromWorldFile = false;
};

// The world given: a regular file is a world file, opened by OpenWorldFile and played as its
// game folder whatever the naming; a folder is a drive C for --drive-c, a game folder for
// --game-dir, and, by shape, a drive C when it holds a folder GD (any letter case) and a game
// folder otherwise. The problem is OpenWorldFile's, or that nothing has the name (by shape).
platform::Result<WorldPlace> ResolveWorld(const std::filesystem::path& given, WorldNaming naming);

}  // namespace wander::app

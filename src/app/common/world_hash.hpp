// What names a world: a digest of the files of its game folder, the same for a folder, its copy
// and the world file packed from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace wander::app {

// One file of a world: its path below the game folder ("/" between the components, letter case
// as on the host) and its bytes.
struct WorldHashFile {
  std::string path;
  std::string_view bytes;
};

// Whether a file below the game folder is one of the world's: every file but the tile list,
// which the game writes anew at every start, and names that begin with a dot (the host's own
// notes, such as the kept tile order, and folders like .git), at any depth.
bool IsWorldFile(std::string_view relativePath);

// The world's hash: SHA-256 in 64 lowercase hex digits over every world file, in the order of
// their paths with letter case aside (as DOS names compare), each as "F", its path, a NUL, its
// length in decimal, a NUL and its bytes. Files that are not world files are left out, so that
// the hash does not change as the game plays. Times are not part of it: the tile order is kept
// beside it where it matters.
std::string WorldHash(std::vector<WorldHashFile> files);

// A world file of a game folder on the host: its path below the folder, its bytes and its
// modification time in 100 ns steps since 1970.
struct WorldFolderFile {
  std::string path;
  std::string bytes;
  std::int64_t modified100ns = 0;
};

// The world files of a game folder on the host (folders whose names begin with a dot are not
// entered), by path, each read whole as a regular file, within the limits of what a world file
// may carry; the problem names the folder or the file that cannot be read, or the limit the
// world is over.
platform::Result<std::vector<WorldFolderFile>> ReadWorldFolder(
    const std::filesystem::path& gameFolder);

// The hash of the world in a game folder on the host, read by ReadWorldFolder.
platform::Result<std::string> WorldFolderHash(const std::filesystem::path& gameFolder);

}  // namespace wander::app

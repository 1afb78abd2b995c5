// The files of a game folder made from world sources, and writing a game folder whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/result.hpp"
#include "world_source.hpp"

namespace wander::tools {

// The first tile is stamped at 2000-01-01 00:00:00 UTC and each later one two seconds later, so
// that even a listing that keeps times to two seconds sees the manifest order. Every other file
// carries the first time.
constexpr std::int64_t BaseTime = 946684800;
constexpr std::int64_t SecondsPerTile = 2;

// One file of a game folder: its bytes and its modification time (seconds since 1970, UTC).
struct GameFile {
  std::string bytes;
  std::int64_t modified = BaseTime;
};

// Game folder paths with "/" ("maps/grass.map") to their files.
using GameFiles = std::map<std::string, GameFile>;

// Every file the game reads, made from the sources: colors.pal, boundary.lst, portal.dat, the
// maps, the tiles stamped in manifest order and the sprites; files kept verbatim replace the
// ones made. tile.lst is not among them: the game lists the tiles itself. Throws
// std::runtime_error naming a kept file that cannot be read.
GameFiles MakeGameFiles(const WorldSource& world);

// The time each tile of the manifest is stamped with, tile number n (from 1).
std::int64_t TileTime(int tileNumber);

// Writes the files into the game folder below root ("gd/wander" of a drive C, or "" for root
// itself; made if missing), through descriptors, so that a link in it (at a file's or a
// folder's name) is never written through: each file under a scratch name beside its place,
// dated and renamed, so no one ever sees half of it. Then removes the tile, sprite and map files
// there that were not written, so no stale tile shifts the numbers: those a build made (they
// carry a build's time, as MadeByABuild tells), and with replace any other. Without replace, a
// folder that holds such files of the user's own is refused before anything is written. Gives
// the files removed ("maps/old.map"); the problem names the file that cannot be written, or the
// files that would be removed.
platform::Result<std::vector<std::string>> WriteGameFolder(const std::filesystem::path& root,
                                                           const std::string& below,
                                                           const GameFiles& files,
                                                           bool replace = false);

// Whether a file's modification time is one a build gives its files: BaseTime, or the time of
// one of the 480 tiles, to the second.
bool MadeByABuild(std::int64_t modifiedSeconds, long modifiedNanoseconds);

// Sets the modification time of a host file; false when the host refuses.
bool SetModified(const std::filesystem::path& file, std::int64_t seconds);

}  // namespace wander::tools

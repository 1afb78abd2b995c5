// The game folder side of the Tiled round trip: a world read with the game's own loaders, and
// the game's files written from the entries of a Tiled project.
#pragma once

#include <filesystem>

#include "converters.hpp"
#include "tiled_world.hpp"

namespace wander::tools::tiled {

// Reads the world of the drive C folder as the game reads it: the tile catalogue, every map of
// maps\ and the portals the game scans for it. The pictures stay where they are. Errors for
// what a Tiled map cannot hold (a tile number the tile list lacks, a portal off the cells).
Findings ReadGameFolder(const std::filesystem::path& driveC, WorldEntries& world);

// The host file of a world file, given by its path below the game folder ("tiles/grass.grh"),
// with each component matched without regard to letter case; empty when there is none.
std::filesystem::path HostFile(const std::filesystem::path& driveC,
                               const std::filesystem::path& inGameFolder);

// The game's text files of a world, with CR LF line ends: "boundary.lst", one map file and
// "portal.dat" with a section per map in the order given.
std::string BoundaryListBytes(const WorldEntries& world);
std::string MapFileBytes(const MapEntry& map);
std::string PortalFileBytes(const WorldEntries& world);

// Writes bytes under a scratch name beside the file, then renames it into place; false when
// the host refuses.
bool WriteWhole(const std::filesystem::path& file, std::string_view bytes);

// Sets a file's modification time to 2000-01-01 00:00 UTC plus the given seconds, so that the
// game's listing, oldest first, puts the tiles in the order of their numbers.
bool StampTime(const std::filesystem::path& file, long seconds);
// Seconds between the times of two tiles in a row.
constexpr long SecondsPerTile = 2;

}  // namespace wander::tools::tiled

// The game folder side of the Tiled round trip: a world read with the game's own loaders.
#pragma once

#include <filesystem>

#include "tool_session.hpp"
#include "tiled_world.hpp"

namespace wander::tools::tiled {

// Reads the world as the game reads it: the tile catalogue, every map of
// maps\ and the portals the game scans for it. The pictures stay where they are. Errors for
// what a Tiled map cannot hold (a tile number the tile list lacks, a portal off the cells).
Findings ReadGameFolder(const WorldLocation& location, WorldEntries& world);

// The host file of a world file, given by its path below the game folder ("tiles/grass.grh"),
// with each component matched without regard to letter case; empty when there is none.
std::filesystem::path HostFile(const WorldLocation& location,
                               const std::filesystem::path& inGameFolder);

}  // namespace wander::tools::tiled

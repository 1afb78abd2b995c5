// Import of a game folder to world sources: the grids with a legend made from the tile names,
// portal sections with ranges folded, the manifest in the world's tile order, the palette and
// PNG pictures, so that a build gives back the same bytes of every file the game reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tool_session.hpp"

namespace wander::tools {

// Which order gives the tile numbers when the listing no longer matches the world's last
// "tile.lst": none (stop and say so), the world's tile.lst, or the listing as the game makes it
// now.
enum class TileOrder { Ask, TileList, Listing };

struct ImportReport {
  std::string error;               // empty when the sources were written
  std::vector<std::string> notes;  // what was kept verbatim, and why
  int maps = 0;
  int tiles = 0;
  int portals = 0;
};

// Writes the sources of the world into the folder sources, which must not exist or be empty.
ImportReport ImportWorld(const WorldLocation& location, const std::filesystem::path& sources,
                         TileOrder order);

}  // namespace wander::tools

// The tile list "tile.lst" a world holds from its last start, and putting the tile files' times
// back in its order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/machine.hpp"
#include "runtime/text.hpp"
#include "tool_session.hpp"

namespace wander::tools {

// The names of "tile.lst" in the current folder, read as LoadTileCatalogue reads them; nullopt
// when there is none or the game could not read it. Leaves the catalogue's channel closed.
std::optional<std::vector<runtime::Text>> ReadTileList(runtime::Machine& machine);

struct RestampReport {
  std::string error;  // empty when the times were set
  std::vector<std::string> warnings;
  int stamped = 0;
  std::string order;  // what gave the order: ".wander-tiles", "tile.lst" or the manifest's path
};

// Gives every tile file of the world the time of its place in the order (the world's kept tile
// order, else its last "tile.lst", or the manifest of the sources when sources is not empty), so
// that the game's listing numbers them in that order again. Tile files not in the order follow,
// in the order the listing gives them now. The listing that results becomes the kept order.
RestampReport Restamp(const WorldLocation& location, const std::filesystem::path& sources);

// Keeps the order the game lists the tiles in now as the world's tile order, changing no time:
// for tiles that were moved on purpose. stamped counts the tiles kept.
RestampReport AcceptTileOrder(const WorldLocation& location);

}  // namespace wander::tools

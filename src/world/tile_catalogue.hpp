// The tile catalogue: tile numbers to graphic files ("tile.lst") and blocking flags
// ("boundary.lst").
#pragma once

#include "world/game.hpp"

namespace wander::world {

// The channel LoadTileCatalogue reads "tile.lst" and then "boundary.lst" on.
constexpr int CatalogueChannel = 3;

// Has the shell list the tiles folder into "tile.lst", oldest file first, and reads it and
// "boundary.lst" on channel 3 into tileNames, tileBlocking and tileCount. Entries beyond the
// 480 of the tables are read and not stored.
void LoadTileCatalogue(GameContext& game);

}  // namespace wander::world

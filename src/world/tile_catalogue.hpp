// The tile catalogue: tile numbers to graphic files ("tile.lst") and blocking flags
// ("boundary.lst").
#pragma once

#include <string_view>
#include <vector>

#include "runtime/machine.hpp"
#include "world/game.hpp"

namespace wander::world {

// The channel LoadTileCatalogue reads "tile.lst" and then "boundary.lst" on.
constexpr int CatalogueChannel = 3;

// Has the shell list the tiles folder into "tile.lst", oldest file first, and reads it and
// "boundary.lst" on channel 3 into tileNames, tileBlocking and tileCount. Entries beyond the
// 480 of the tables are read and not stored.
void LoadTileCatalogue(GameContext& game);

// The names the listing of LoadTileCatalogue gives now, oldest first: what it will write into
// "tile.lst", made by the same command with nothing written. Empty when no tile file matches.
std::vector<Text> ListTileFiles(runtime::Machine& machine);

// The names of a listing as the shell writes it, one a line, in its order; a line end is CR LF
// (an LF alone is taken as one too) and empty lines name nothing.
std::vector<Text> ListingNames(std::string_view listing);

}  // namespace wander::world

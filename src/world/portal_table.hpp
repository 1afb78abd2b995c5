// The portal file "portal.dat": the section of the current map read into portalFields.
#pragma once

#include "world/game.hpp"

namespace wander::world {

// Empties portalFields and fills it with the body lines of the section of currentMap: the
// lines after the header field "//" + name (letter case ignored) up to the first line holding
// "\\". Lines beyond the 960 fields of the table are read and not stored.
void LoadPortals(Game& game);

}  // namespace wander::world

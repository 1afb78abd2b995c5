// Passing through portals: the hero's new position compared with every record of the table.
#pragma once

#include "world/game.hpp"

namespace wander::world {

// Compares the hero's position with each record of portalFields, from the first up to the first
// empty row field or the end of the table. On a match: loads the destination map and its
// portals, places the hero by the record's option ("NOSTAY", "STAYX+n", "STAYX-n"), and goes on
// scanning the new table from the next record.
void CheckPortals(GameContext& game);

}  // namespace wander::world

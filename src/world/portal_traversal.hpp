// Passing through portals: the hero's new position compared with every record of the table.
#pragma once

#include "world/game.hpp"

namespace wander::world {

// Where the hero stands: its row and column, either of which may lie one cell off the grid, and
// its facing (FacingUp .. FacingLeft).
struct HeroPlace {
  Single row = 0;
  Single col = 0;
  Single facing = FacingUp;
};

// Where a portal whose option field is portalOption puts a hero whose step ended at place: the
// entry edge of the new map by the facing for "NOSTAY" (letter case ignored), the row moved by
// the number after the sign for "STAYX+n" and "STAYX-n" (up and down only), unchanged
// otherwise. Not clamped to the grid; the facing stays. Fails as NumericValue does on the
// number after the sign.
HeroPlace PortalLanding(const Text& portalOption, HeroPlace place);

// Compares the hero's position with each record of portalFields, from the first up to the first
// empty row field or the end of the table. On a match: loads the destination map and its
// portals, places the hero by the record's option ("NOSTAY", "STAYX+n", "STAYX-n"), and goes on
// scanning the new table from the next record.
void CheckPortals(GameContext& game);

}  // namespace wander::world

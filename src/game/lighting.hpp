// The time-of-day lighting: palette attributes 2 and 10 coloured by the hour at start-up.
#pragma once

#include "world/game.hpp"

namespace wander::game {

// Reads the hour from the clock into hourOfDay and sets attributes 2 and 10 to its colours.
void Lighting(world::GameContext& game);

}  // namespace wander::game

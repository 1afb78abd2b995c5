// The movement step: the arrow keys turn and move the hero; blocking tiles and the grid edge stop
// it.
#pragma once

#include "world/game.hpp"

namespace wander::game {

// Turns keyPressed into a change of facing and position (with the portal check after the step
// and the blocking test after that), clamps the hero to the grid and draws its sprite.
void MovementStep(world::Game& game);

// The sprite file of a facing: "tiles\chars\ashup.grh" and its three siblings.
runtime::Text SpriteFile(runtime::Single facing);

}  // namespace wander::game

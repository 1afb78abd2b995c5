// The movement step: the arrow keys turn and move the hero; blocking tiles and the grid edge stop
// it.
#pragma once

#include "world/game.hpp"

namespace wander::game {

// Turns keyPressed into a change of facing and position (with the portal check after the step
// and the blocking test after that), clamps the hero to the grid and draws its sprite.
void MovementStep(world::GameContext& game);

// The key text of the arrow that turns the hero to a facing (1..4): code 0, then "H", "M", "P"
// or "K".
runtime::Text ArrowKeyText(runtime::Single facing);

// Whether the hero's cell holds a tile whose blocking flag is exactly 1. A position whose cell
// index or tile number has no entry in its table does not block.
bool HeroCellBlocks(const world::GameState& state);

// The sprite file of a facing: "tiles\chars\ashup.grh" and its three siblings.
runtime::Text SpriteFile(runtime::Single facing);

}  // namespace wander::game

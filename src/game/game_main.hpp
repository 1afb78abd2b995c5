// The game: start-up in its fixed order, then one pass of the main loop per key.
#pragma once

#include "world/game.hpp"

namespace wander::game {

// Runs the game from start-up to its end. Never returns normally: the run ends by
// runtime::EndProgram (a runtime::ProgramEnd) or by a failure (a runtime::RuntimeError).
[[noreturn]] void GameMain(world::GameContext& game);

// Start-up in its fixed order: the game folder, the tile catalogue, the graphics mode, the
// palette, the hero at the start, the first map with its portals, the lighting by the hour.
void StartUp(world::GameContext& game);

// What the main loop notes before it waits for each key: the cell the hero stands on.
void TakeHeroCell(world::GameContext& game);

// One pass of the main loop for a key text already read: the tile under the hero redrawn, the
// movement step, and the end of the program on Esc.
void HandleKey(world::GameContext& game, const runtime::Text& key);

}  // namespace wander::game

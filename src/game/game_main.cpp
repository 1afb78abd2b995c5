// The game: start-up in its fixed order, then one pass of the main loop per key.
#include "game/game_main.hpp"

#include "game/lighting.hpp"
#include "game/movement.hpp"
#include "graphics/graphic_file.hpp"
#include "graphics/palette_file.hpp"
#include "runtime/keyboard.hpp"
#include "runtime/shell.hpp"
#include "runtime/termination.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::game {

using runtime::Extended;
using runtime::StoreNumber;
using runtime::Text;

// The change of folder comes first because graphics are named by relative paths such as
// "tiles\...". Lighting follows LoadPalette so that its colours for attributes 2 and 10 stand over
// the loaded ones.
void StartUp(world::GameContext& game) {
  world::GameState& state = game.state;
  runtime::RunShellCommand(game.machine, runtime::Concat("cd ", world::GameFolder));
  world::LoadTileCatalogue(game);
  game.screen.SetGraphicsMode(game.machine);
  graphics::LoadPalette(game.machine, game.screen);
  state.heroRow = world::StartRow;
  state.heroCol = world::StartCol;
  state.heroFacing = world::StartFacing;
  Text firstMap = world::StartMap;
  world::LoadMap(game, firstMap);
  world::LoadPortals(game);
  Lighting(game);
}

namespace {

// An empty text from PollKey means no key yet, so the caller always receives a non-empty one.
Text WaitForKey(runtime::Machine& machine) {
  for (;;) {
    Text key = runtime::PollKey(machine);
    if (!key.empty()) {
      return key;
    }
    // Polling again at once would find nothing new: sleep until the host has something.
    runtime::WaitForKeyActivity(machine);
  }
}

// Draws the map tile of the hero's cell over the hero.
void RedrawTileUnderHero(world::GameContext& game) {
  world::GameState& state = game.state;
  // heroCell counts from 0 and mapCells from 1: the top left cell, 0, is entry 1.
  int cellIndex = runtime::RoundToInteger(Extended{state.heroCell} + 1);
  const Text* cell = state.mapCells.At(cellIndex);
  // A cell with no entry in the map is drawn as tile 0.
  int tileNumber = cell != nullptr ? world::TileNumberOf(*cell) : 0;
  Text file = runtime::Concat("tiles\\", world::TileName(state, tileNumber));
  graphics::DrawGraphic(game.machine, game.screen,
                        StoreNumber(Extended{state.heroCol} * world::TileSize),
                        StoreNumber(Extended{state.heroRow} * world::TileSize), file);
}

}  // namespace

// The redraw must precede MovementStep: it wipes the hero from the old cell, using heroRow and
// heroCol before the step changes them. MovementStep then draws the sprite at the new place.
void HandleKey(world::GameContext& game, const Text& key) {
  world::GameState& state = game.state;
  state.keyPressed = key;
  ++state.passes;
  RedrawTileUnderHero(game);
  MovementStep(game);
  // Tested last, so the pass that Esc ends is still counted in passes and still draws the hero.
  if (runtime::TextEquals(state.keyPressed, runtime::CharFromCode(27))) {
    runtime::EndProgram(runtime::EndReason::Esc);
  }
}

// Numbers the cells row by row from 0, so the first cell of row 1 is MapColumns.
void TakeHeroCell(world::GameContext& game) {
  world::GameState& state = game.state;
  state.heroCell = StoreNumber(Extended{state.heroRow} * world::MapColumns + state.heroCol);
}

void GameMain(world::GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  StartUp(game);
  for (;;) {
    // Taken afresh for each key, since MovementStep moves the hero without updating heroCell; a
    // stale value would make HandleKey draw the wrong tile under the hero.
    TakeHeroCell(game);
    HandleKey(game, WaitForKey(game.machine));
  }
}

}  // namespace wander::game

// Lookups shared by the routines of the game.
#include "world/game.hpp"

namespace wander::world {

Text TileName(const GameState& state, int tileNumber) {
  const Text* name = state.tileNames.At(tileNumber);
  return name != nullptr ? *name : Text();
}

int TileNumberOf(const Text& cellText) {
  return runtime::RoundToInteger(runtime::NumericValue(cellText));
}

}  // namespace wander::world

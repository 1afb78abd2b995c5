// The movement step.
#include "game/movement.hpp"

#include "graphics/graphic_file.hpp"
#include "world/portal_traversal.hpp"

namespace wander::game {

using runtime::Extended;
using runtime::Single;
using runtime::StoreNumber;
using runtime::Text;
using world::GameState;

namespace {

enum class Axis { Row, Column };

// One arrow key: its scan-code letter, the facing it sets, the axis and direction of its step.
struct ArrowKey {
  char letter;
  Single facing;
  Axis axis;
  int step;
};

// Compared in this order; at most one matches.
constexpr ArrowKey arrowKeys[] = {
    {'H', world::FacingUp, Axis::Row, -1},
    {'P', world::FacingDown, Axis::Row, +1},
    {'M', world::FacingRight, Axis::Column, +1},
    {'K', world::FacingLeft, Axis::Column, -1},
};

Single& Coordinate(GameState& state, Axis axis) {
  return axis == Axis::Row ? state.heroRow : state.heroCol;
}

// The bound test examines only the side of the grid toward which the step went.
bool InsideOnSideOfStep(const GameState& state, const ArrowKey& key) {
  Single value = key.axis == Axis::Row ? state.heroRow : state.heroCol;
  Single last = key.axis == Axis::Row ? world::MapRows - 1 : world::MapColumns - 1;
  return key.step < 0 ? value >= 0 : value <= last;
}

Text ArrowText(char letter) {
  Text text(2, '\0');
  text[1] = letter;
  return text;
}

}  // namespace

bool HeroCellBlocks(const GameState& state) {
  Extended index = Extended{state.heroRow} * world::MapColumns + Extended{state.heroCol} + 1;
  // Only indices that round into 1..240 name a cell; the test keeps RoundToInteger from
  // failing on far-off positions.
  if (!(index >= 0.5 && index <= Extended{world::MapCellCount} + 0.5)) {
    return false;
  }
  const Text* cell = state.mapCells.At(runtime::RoundToInteger(index));
  if (cell == nullptr) {
    return false;
  }
  const Single* flag = state.tileBlocking.At(world::TileNumberOf(*cell));
  return flag != nullptr && *flag == 1;
}

Text ArrowKeyText(Single facing) {
  for (const ArrowKey& key : arrowKeys) {
    if (key.facing == facing) {
      return ArrowText(key.letter);
    }
  }
  return {};
}

Text SpriteFile(Single facing) {
  if (facing == world::FacingRight) {
    return "tiles\\chars\\ashrt.grh";
  }
  if (facing == world::FacingDown) {
    return "tiles\\chars\\ashdn.grh";
  }
  if (facing == world::FacingLeft) {
    return "tiles\\chars\\ashlt.grh";
  }
  return "tiles\\chars\\ashup.grh";
}

void MovementStep(world::GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::MovementStep);
  GameState& state = game.state;

  for (const ArrowKey& key : arrowKeys) {
    if (!runtime::TextEquals(state.keyPressed, ArrowText(key.letter))) {
      continue;
    }
    state.heroFacing = key.facing;
    Single& moved = Coordinate(state, key.axis);
    moved = StoreNumber(Extended{moved} + key.step);
    world::CheckPortals(game);
    // The portal may have replaced the map; the tests look at the position after it.
    if (InsideOnSideOfStep(state, key) && HeroCellBlocks(state)) {
      Single& undone = Coordinate(state, key.axis);
      undone = StoreNumber(Extended{undone} - key.step);
    }
    break;
  }

  if (state.heroCol > world::MapColumns - 1) {
    state.heroCol = world::MapColumns - 1;
  }
  if (state.heroCol < 0) {
    state.heroCol = 0;
  }
  if (state.heroRow > world::MapRows - 1) {
    state.heroRow = world::MapRows - 1;
  }
  if (state.heroRow < 0) {
    state.heroRow = 0;
  }

  Text sprite = SpriteFile(state.heroFacing);
  graphics::DrawGraphic(game.machine, game.screen,
                        StoreNumber(Extended{state.heroCol} * world::TileSize),
                        StoreNumber(Extended{state.heroRow} * world::TileSize), sprite);
}

}  // namespace wander::game

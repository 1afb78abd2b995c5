// Map files: read into mapCells and drawn cell by cell.
#include "world/map_file.hpp"

#include "graphics/graphic_file.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::StoreNumber;

Text MapPath(const Text& name) {
  Text path = name;
  if (runtime::FindText(path, ".") == 0) {
    path = runtime::Concat(path, ".map");
  }
  return runtime::Concat("maps\\", path);
}

void LoadMap(GameContext& game, Text& name) {
  runtime::RoutineScope scope(runtime::Routine::LoadMap);
  if (name.empty()) {
    return;
  }
  GameState& state = game.state;
  runtime::InputChannels& channels = game.machine.channels;

  state.currentMap = name;
  name = MapPath(name);

  Single x = 0;
  Single y = 0;
  channels.OpenForInput(name, MapChannel);
  for (Single row = 1; row <= MapRows; row = StoreNumber(Extended{row} + 1)) {
    for (Single column = 1; column <= MapColumns; column = StoreNumber(Extended{column} + 1)) {
      Text line = channels.ReadLine(MapChannel);
      // Each cell is drawn before it is stored, so a failing draw leaves the cell as it was.
      Text file = runtime::Concat("tiles\\", TileName(state, TileNumberOf(line)));
      graphics::DrawGraphic(game.machine, game.screen, StoreNumber(Extended{TileSize} * x),
                            StoreNumber(Extended{TileSize} * y), file);
      int index =
          runtime::RoundToInteger(Extended{row} * MapColumns - MapColumns + Extended{column});
      *state.mapCells.At(index) = std::move(line);
      x = StoreNumber(Extended{x} + 1);
    }
    x = 0;
    y = StoreNumber(Extended{y} + 1);
  }
  channels.CloseChannel(MapChannel);
}

}  // namespace wander::world

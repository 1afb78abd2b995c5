// Fuzzes LoadMap on any map file: it loads 240 cells and closes its channel, or fails with a
// failure of the map or of drawing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/small_world.hpp"
#include "world/map_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wander::fuzzing::SmallWorld small;
  small.Drive().AddFile({"MAPS", "FUZZ.MAP"},
                        std::string(reinterpret_cast<const char*>(data), size));
  wander::world::GameContext& game = small.Game();
  wander::runtime::Text name = "fuzz";
  try {
    wander::world::LoadMap(game, name);
  } catch (const wander::runtime::RuntimeError& error) {
    if (!wander::fuzzing::IsMapFailure(error.Number())) {
      wander::fuzzing::Fault("LoadMap failed with a number it cannot give");
    }
    if (game.state.currentMap != "fuzz") {
      wander::fuzzing::Fault("currentMap was not set before the map was read");
    }
    return 0;
  }
  if (game.state.currentMap != "fuzz" || name != "maps\\fuzz.map") {
    wander::fuzzing::Fault("LoadMap left the wrong name");
  }
  // Every line was stored as read; the channel is closed and opens again.
  for (int cell = 1; cell <= wander::world::MapCellCount; ++cell) {
    if (game.state.mapCells.At(cell)->size() > wander::runtime::MaxTextLength) {
      wander::fuzzing::Fault("a map cell is longer than a text can be");
    }
  }
  game.machine.channels.OpenForInput("maps\\fuzz.map", 4);
  return 0;
}

// The tile catalogue: tile numbers to graphic files and blocking flags.
#include "world/tile_catalogue.hpp"

#include "runtime/shell.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::RoundToInteger;
using runtime::StoreNumber;

void LoadTileCatalogue(Game& game) {
  runtime::RoutineScope scope(runtime::Routine::LoadTileCatalogue);
  runtime::InputChannels& channels = game.machine.channels;
  GameState& state = game.state;

  runtime::RunShellCommand(game.machine, "dir c:\\gd\\wander\\tiles\\*.grh > tile.lst /b/od");

  channels.OpenForInput("tile.lst", 3);
  Text scratch;
  while (channels.AtEndOfFile(3) != -1) {
    scratch = channels.ReadField(3);
    state.tileCount = StoreNumber(Extended{state.tileCount} + 1);
    if (state.tileCount <= MaxTiles) {
      *state.tileNames.At(RoundToInteger(state.tileCount)) = scratch;
    }
  }
  channels.CloseChannel(3);

  channels.OpenForInput("boundary.lst", 3);
  Single flagCount = 0;
  while (channels.AtEndOfFile(3) != -1) {
    flagCount = StoreNumber(Extended{flagCount} + 1);
    Single flag = channels.ReadNumber(3);
    if (flagCount <= MaxTiles) {
      *state.tileBlocking.At(RoundToInteger(flagCount)) = flag;
    }
  }
  channels.CloseChannel(3);
}

}  // namespace wander::world

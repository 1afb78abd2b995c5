// The tile catalogue: tile numbers to graphic files and blocking flags.
#include "world/tile_catalogue.hpp"

#include "runtime/shell.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::RoundToInteger;
using runtime::StoreNumber;

void LoadTileCatalogue(GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::LoadTileCatalogue);
  runtime::InputChannels& channels = game.machine.channels;
  GameState& state = game.state;

  runtime::RunShellCommand(game.machine, "dir c:\\gd\\wander\\tiles\\*.grh > tile.lst /b/od");

  channels.OpenForInput("tile.lst", CatalogueChannel);
  Text scratch;
  while (channels.AtEndOfFile(CatalogueChannel) != -1) {
    scratch = channels.ReadField(CatalogueChannel);
    state.tileCount = StoreNumber(Extended{state.tileCount} + 1);
    if (state.tileCount <= MaxTiles) {
      *state.tileNames.At(RoundToInteger(state.tileCount)) = scratch;
    }
  }
  channels.CloseChannel(CatalogueChannel);

  channels.OpenForInput("boundary.lst", CatalogueChannel);
  Single flagCount = 0;
  while (channels.AtEndOfFile(CatalogueChannel) != -1) {
    flagCount = StoreNumber(Extended{flagCount} + 1);
    Single flag = channels.ReadNumber(CatalogueChannel);
    if (flagCount <= MaxTiles) {
      *state.tileBlocking.At(RoundToInteger(flagCount)) = flag;
    }
  }
  channels.CloseChannel(CatalogueChannel);
}

}  // namespace wander::world

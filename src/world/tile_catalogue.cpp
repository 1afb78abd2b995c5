// The tile catalogue: tile numbers to graphic files and blocking flags.
#include "world/tile_catalogue.hpp"

#include "runtime/shell.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::RoundToInteger;
using runtime::StoreNumber;

namespace {

// The listing that numbers the tiles: bare names, oldest file first, into "tile.lst".
constexpr const char* TileListCommand = "dir c:\\gd\\wander\\tiles\\*.grh > tile.lst /b/od";

}  // namespace

void LoadTileCatalogue(GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::LoadTileCatalogue);
  runtime::InputChannels& channels = game.machine.channels;
  GameState& state = game.state;

  // The redirection in the command writes "tile.lst", so it has to run before the file is opened.
  // When the folder refuses the write, a list already there is read as it stands.
  runtime::RunShellCommand(game.machine, TileListCommand);

  channels.OpenForInput("tile.lst", CatalogueChannel);
  Text scratch;
  while (channels.AtEndOfFile(CatalogueChannel) != -1) {
    scratch = channels.ReadField(CatalogueChannel);
    // Adds to the value tileCount has on entry and goes on past MaxTiles, so the count can exceed
    // the number of names stored.
    state.tileCount = StoreNumber(Extended{state.tileCount} + 1);
    if (state.tileCount <= MaxTiles) {
      *state.tileNames.At(RoundToInteger(state.tileCount)) = scratch;
    }
  }
  channels.CloseChannel(CatalogueChannel);

  // The flags carry no names: the nth number goes with the nth line of "tile.lst", so the order of
  // the listing decides which tile blocks.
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

std::vector<Text> ListTileFiles(runtime::Machine& machine) {
  return ListingNames(runtime::ShellCommandOutput(machine, TileListCommand));
}

std::vector<Text> ListingNames(std::string_view listing) {
  std::vector<Text> names;
  while (!listing.empty()) {
    std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    // Tested after the CR is dropped, so a line of CR LF alone counts as empty.
    if (!line.empty()) {
      names.emplace_back(line);
    }
    // For a last line without LF, npos + 1 would wrap to 0, remove nothing and loop forever; the
    // whole rest is dropped instead.
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
  }
  return names;
}

}  // namespace wander::world

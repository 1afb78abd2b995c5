// The tile list of a world, and restamping the tile files in its order.
#include "tile_list.hpp"

#include <algorithm>

#include "app/common/kept_tile_order.hpp"
#include "world/tile_catalogue.hpp"
#include "world_files.hpp"
#include "world_source.hpp"
#include "world_writer.hpp"

namespace wander::tools {

namespace fs = std::filesystem;
using runtime::Text;
using world::CatalogueChannel;

// Settles the order of a world's tiles and makes the file times agree with it. Restamp takes one
// order from the sources, the kept order or tile.lst, adds the listed tiles it lacks, and sets
// file times by place; a second session then lists the folder, and that listing is stored.
// AcceptTileOrder goes the other way and stores the present listing without touching a file.
// ReadTileList opens its file in the current folder, so a caller has to enter the game folder
// first.
std::optional<std::vector<Text>> ReadTileList(runtime::Machine& machine) {
  runtime::InputChannels& channels = machine.channels;
  runtime::RoutineScope scope(runtime::Routine::LoadTileCatalogue);
  std::vector<Text> names;
  try {
    channels.OpenForInput("tile.lst", CatalogueChannel);
    // The end of the file is told by -1. An error halfway through drops the names gathered so far,
    // so a caller gets a whole list or nullopt.
    while (channels.AtEndOfFile(CatalogueChannel) != -1) {
      names.push_back(channels.ReadField(CatalogueChannel));
    }
  } catch (const runtime::RuntimeError&) {
    channels.CloseChannel(CatalogueChannel);
    return std::nullopt;
  }
  channels.CloseChannel(CatalogueChannel);
  return names;
}

RestampReport Restamp(const WorldLocation& location, const fs::path& sources) {
  RestampReport report;
  ToolSession session(location);
  session.EnterGameFolder();
  fs::path game = location.GameFolderPath();
  std::vector<Text> order;
  if (!sources.empty()) {
    platform::Result<WorldSource> world = ReadWorldSource(sources);
    if (!world) {
      report.error = "the sources cannot be read: " + world.error();
      return report;
    }
    for (const SourceTile& tile : world->tiles) {
      // Source names have no extension: "lava" becomes "LAVA.GRH", the form in which the search
      // below compares it with the catalogue's names.
      order.push_back(runtime::UpperCase(tile.name + ".grh"));
    }
    report.order = (sources / "tiles.manifest").string();
  } else if (std::optional<app::TileNames> kept = app::ReadKeptTileOrder(game)) {
    order = std::move(*kept);
    report.order = app::KeptTileOrderFile;
  } else {
    std::optional<std::vector<Text>> list = ReadTileList(session.Machine());
    if (!list) {
      report.error =
          "the world holds no tile.lst to take the order from; name the sources "
          "with --sources";
      return report;
    }
    order = *list;
    report.order = "tile.lst";
  }
  // The tiles the listing holds now, in its order, for those the order does not name.
  try {
    session.LoadCatalogue();
  } catch (const runtime::RuntimeError&) {
    // The names are read before "boundary.lst", whatever becomes of that.
    session.Machine().channels.CloseAll();
  }
  const world::GameState& state = session.State();
  // Tile numbers start at 1, and the cap keeps the index within MaxTiles.
  for (int n = 1; n <= std::min(static_cast<int>(state.tileCount), world::MaxTiles); ++n) {
    const Text& name = *state.tileNames.At(n);
    if (std::ranges::find(order, name) == order.end()) {
      order.push_back(name);
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::optional<fs::path> file = FindHostPath(game, {"TILES", order[i]});
    if (!file) {
      // A missing file still uses up its number: when the third tile is gone, the fourth gets the
      // time of place 4.
      report.warnings.push_back("tile " + order[i] + " (number " + std::to_string(i + 1) + " in " +
                                report.order + ") has no file");
      continue;
    }
    // A refusal ends the run here. Files stamped before it keep their new times, and the kept
    // order is not rewritten.
    if (!SetModified(*file, TileTime(static_cast<int>(i) + 1))) {
      report.error = file->string() + ": the host refuses to set its time";
      return report;
    }
    ++report.stamped;
  }
  // The order mended is the one to keep, new tiles and all; a fresh look sees the new times.
  ToolSession after(location);
  // The times are already set by now, so failing to store the order is a warning and not an error.
  if (auto kept = app::WriteKeptTileOrder(game, world::ListTileFiles(after.Machine())); !kept) {
    report.warnings.push_back(kept.error());
  }
  return report;
}

RestampReport AcceptTileOrder(const WorldLocation& location) {
  RestampReport report;
  ToolSession session(location);
  std::vector<Text> listing = world::ListTileFiles(session.Machine());
  // Stops before the write, so that an empty listing does not replace an order kept earlier.
  if (listing.empty()) {
    report.error = "the world holds no tile files (*.grh) to keep the order of";
    return report;
  }
  if (auto kept = app::WriteKeptTileOrder(location.GameFolderPath(), listing); !kept) {
    report.error = kept.error();
    return report;
  }
  report.stamped = static_cast<int>(listing.size());
  report.order = "the listing";
  return report;
}

}  // namespace wander::tools

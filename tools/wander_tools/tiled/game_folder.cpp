// The game folder side of the Tiled round trip.
#include "game_folder.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/input_channels.hpp"

#include "scanned_portals.hpp"
#include "tool_session.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

// The name without its extension, in lower case: "GRASS.MAP" -> "grass".
std::string Stem(const std::string& dosName) {
  // A name with no dot comes back whole in lower case, because find then gives npos and substr
  // takes the rest of the string.
  return LowerCase(dosName.substr(0, dosName.find('.')));
}

// Gives the sorted stems of one folder's files. The extension is compared as spelled, so callers
// pass it in the capitals that drive C's listing uses (".MAP"). A folder that cannot be listed
// counts as one without files.
std::vector<std::string> FilesOf(ToolSession& session, const platform::DosComponents& folder,
                                 const std::string& extension) {
  std::vector<std::string> names;
  auto entries = session.Platform().DriveC().ListFolder(folder);
  if (!entries) {
    return names;
  }
  for (const auto& entry : *entries) {
    if (!entry.isFolder && entry.name.ends_with(extension)) {
      names.push_back(Stem(entry.name));
    }
  }
  // Sorted so that the order of maps and sprites does not hang on the order of the folder listing.
  std::ranges::sort(names);
  return names;
}

// A portal's row or column as the game's scan takes it, when it is a whole number.
std::optional<int> WholeNumber(const runtime::Text& field) {
  double value = runtime::NumericValue(field);
  // The bound comes before the cast because converting a double outside the range of int is
  // undefined. So 7 and -1 pass, while 7.5 and 1001 give nothing.
  if (value != std::floor(value) || std::abs(value) > 1000) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Adds one map to world.maps, or only an error when the game's loaders fail on it. Bad cells and
// bad portals are recorded without stopping, so one run names all of them for the map; the caller
// must therefore look at findings before using the entry.
void ReadMap(ToolSession& session, const std::string& name, WorldEntries& world,
             Findings& findings) {
  MapEntry map;
  map.name = name;
  const std::string file = "maps\\" + name + ".map";
  // The cells are read as LoadMap reads them, a line each, without drawing them, so that a
  // tile number the list lacks is told with its cell.
  std::array<runtime::Text, world::MapCellCount> lines;
  runtime::InputChannels& channels = session.Machine().channels;
  try {
    runtime::RoutineScope scope(runtime::Routine::LoadMap);
    channels.OpenForInput(world::MapPath(name), world::MapChannel);
    for (runtime::Text& line : lines) {
      line = channels.ReadLine(world::MapChannel);
    }
    channels.CloseChannel(world::MapChannel);
    // The name is set before the next two uses of the state: neither LoadPortals nor
    // ScannedPortalRecords below is handed a map name.
    session.State().currentMap = name;
    world::LoadPortals(session.Game());
  } catch (const runtime::RuntimeError& failure) {
    // A failure between opening and closing leaves MapChannel in use, and the next map opens the
    // same channel. Closing everything here lets the loop in ReadGameFolder go on with the other
    // maps.
    channels.CloseAll();
    findings.errors.push_back(file + ": the game stops here: " + ReportLine(failure));
    return;
  }
  const world::GameState& state = session.State();
  const int tileCount = static_cast<int>(state.tileCount);
  // Cells run row by row, so with 20 columns cell 45 is told as row 2, column 5, both counted from
  // 0. Tile numbers count from 1, so 0 is refused as well as a number above tileCount.
  for (int cell = 0; cell < world::MapCellCount; ++cell) {
    int number = world::TileNumberOf(lines[static_cast<std::size_t>(cell)]);
    if (number < 1 || number > tileCount) {
      findings.errors.push_back(file + ": row " + std::to_string(cell / world::MapColumns) +
                                ", column " + std::to_string(cell % world::MapColumns) +
                                " holds tile number " + std::to_string(number) +
                                ", which the tile list (1.." + std::to_string(tileCount) +
                                ") lacks");
    }
    map.tiles[static_cast<std::size_t>(cell)] = number;
  }
  for (int index : ScannedPortalRecords(state)) {
    world::PortalFields fields = world::ReadPortalFields(state, index);
    // A field that is no whole number and a cell outside the allowed range end in the same error.
    // The message quotes the fields as text, since there may be no number to show.
    auto row = WholeNumber(fields.row);
    auto col = WholeNumber(fields.column);
    if (!row || !col || !PortalCellAllowed(*row, *col)) {
      findings.errors.push_back("portal.dat: map " + name + ", portal " +
                                std::to_string(index / world::PortalRecordFields + 1) + " (row \"" +
                                fields.row + "\", column \"" + fields.column +
                                "\"): not on a cell of the grid or just off it, which a Tiled "
                                "object must stand on");
      continue;
    }
    map.portals.push_back({*row, *col, fields.destination, fields.option});
  }
  // The map is kept even when cells or portals were reported above; the errors, not a gap in
  // world.maps, mark it as unusable.
  world.maps.push_back(std::move(map));
}

}  // namespace

// Walks down one path component at a time, comparing names in lower case, because the host may
// tell "TILES" from "tiles". Without a game folder of its own, a location is searched from drive C
// through gd/wander. The spelling returned is the host's own.
fs::path HostFile(const WorldLocation& location, const fs::path& inGameFolder) {
  fs::path at = location.gameFolder;
  fs::path wanted = inGameFolder;
  if (at.empty()) {
    at = location.driveC;
    wanted = fs::path("gd") / "wander" / inGameFolder;
  }
  for (const fs::path& part : wanted) {
    std::error_code status;
    fs::path found;
    // With the error code, a folder that cannot be opened yields no entries, so the component
    // stays unfound and the result is empty. If two names differ only in case, the one listed
    // first is taken.
    for (const auto& entry : fs::directory_iterator(at, status)) {
      if (LowerCase(entry.path().filename().string()) == LowerCase(part.string())) {
        found = entry.path();
        break;
      }
    }
    if (found.empty()) {
      return {};
    }
    at = found;
  }
  return at;
}

// StartUp has to succeed first: it gives the state the tile list that the loop below copies and
// that ReadMap checks cell numbers against. The same session then serves every map.
Findings ReadGameFolder(const WorldLocation& location, WorldEntries& world) {
  Findings findings;
  ToolSession session(location);
  try {
    session.StartUp();
  } catch (const runtime::RuntimeError& failure) {
    findings.errors.push_back("the game stops at start-up: " + ReportLine(failure));
    return findings;
  }
  const world::GameState& state = session.State();
  // The count comes from the loaded state, so MaxTiles bounds it as well. Tiles are stored in
  // number order: tile number 1 becomes world.tiles[0].
  for (int n = 1; n <= static_cast<int>(state.tileCount) && n <= world::MaxTiles; ++n) {
    world.tiles.push_back({Stem(*state.tileNames.At(n)), *state.tileBlocking.At(n) == 1, {}});
  }
  world.sprites = FilesOf(session, {"GD", "WANDER", "TILES", "CHARS"}, ".GRH");
  for (const std::string& name : FilesOf(session, {"GD", "WANDER", "MAPS"}, ".MAP")) {
    ReadMap(session, name, world, findings);
  }
  // Told only when nothing else failed; maps that ReadMap could not load already have their own
  // errors.
  if (world.maps.empty() && findings.Ok()) {
    findings.errors.push_back("maps\\: the world has no map files");
  }
  return findings;
}

}  // namespace wander::tools::tiled

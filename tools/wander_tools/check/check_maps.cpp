// The checks of the map files: 240 lines the game can read, each a tile it can draw; the start
// cell; maps no portal leads to.
#include <algorithm>

#include "check_context.hpp"
#include "world/map_file.hpp"

namespace wander::tools {

using runtime::RuntimeError;
using runtime::Text;
using world::MapChannel;
using world::MapColumns;

// Reads maps as the game would and keeps each scan in the context for the checks that follow.
// ScanMap opens a map, reads it line by line, and draws each tile on its own cell, so a failure
// that depends on the position shows up too. CheckHeroStart and CheckUnreachedMaps read no map
// themselves: they look only at the scans already made, so they must run after the maps have been
// walked.
const MapScan& ScanMap(CheckContext& context, const Text& name) {
  if (auto found = context.scans.find(name); found != context.scans.end()) {
    return found->second;
  }
  // The entry is made before anything can fail, so a map that cannot be opened is also tried only
  // once. References into a std::map stay valid as later scans add entries, so callers may keep
  // the result.
  MapScan& scan = context.scans[name];
  runtime::RoutineScope scope(runtime::Routine::LoadMap);
  runtime::Machine& machine = context.session.Machine();
  Text path = world::MapPath(name);
  scan.path = path;
  try {
    scan.resolved = runtime::ResolveDosName(path, machine.drive.CurrentFolder());
    machine.channels.OpenForInput(path, MapChannel);
  } catch (const RuntimeError& failure) {
    // The failure is only stored here, with no diagnostic; opened stays false, which tells the
    // later checks to pass this scan over.
    scan.openFailure = failure;
    return scan;
  }
  scan.opened = true;
  if (context.brokenLineEnds.contains(runtime::UpperCase(path))) {
    // Told once, at its cause: the lines the game reads from it mean nothing more.
    machine.channels.CloseChannel(MapChannel);
    return scan;
  }

  struct Repeated {
    std::optional<std::size_t> diagnostic;
    std::vector<int> lines;
  };
  std::map<std::pair<int, int>, Repeated> repeated;  // by tile number and error number
  for (int line = 1; line <= world::MapCellCount; ++line) {
    int row = (line - 1) / world::MapColumns;
    int col = (line - 1) % world::MapColumns;
    Text text;
    try {
      text = machine.channels.ReadLine(MapChannel);
    } catch (const RuntimeError& failure) {
      context.sink.Add(Severity::Error, path, line,
                       line == 1 ? std::string("the map is empty; it needs 240 lines")
                                 : "the map ends after " + std::to_string(line - 1) +
                                       (line == 2 ? " line" : " lines") +
                                       "; it needs 240, one per cell, row by row",
                       failure);
      // A failed read ends the scan, while a line that holds no tile number skips only its own
      // cell.
      break;
    }
    scan.linesRead = line;
    // Stored before the number is parsed, so linesRead and cells also cover lines that hold no
    // tile number.
    scan.cells[static_cast<std::size_t>(line - 1)] = text;
    int tile = 0;
    try {
      tile = world::TileNumberOf(text);
    } catch (const RuntimeError& failure) {
      context.sink.Add(Severity::Error, path, line,
                       Shown(text) + " is no tile number the game can read", failure);
      continue;
    }
    Text file = runtime::Concat("tiles\\", world::TileName(context.session.State(), tile));
    std::optional<RuntimeError> failure =
        TryDraw(context, static_cast<runtime::Single>(col * world::TileSize),
                static_cast<runtime::Single>(row * world::TileSize), file);
    if (!failure) {
      context.tilesDrawn.insert(tile);
      continue;
    }
    // The error number is part of the key, so one tile failing in two different ways gets a
    // message for each.
    auto key = std::pair{tile, static_cast<int>(failure->Number())};
    if (auto seen = repeated.find(key); seen != repeated.end()) {
      seen->second.lines.push_back(line);
      continue;
    }
    std::string message;
    if (world::TileName(context.session.State(), tile).empty()) {
      message = "tile number " + std::to_string(tile) + " (line " + Shown(text) +
                ") names no tile: the catalogue holds tiles 1 to " +
                std::to_string(
                    std::min(static_cast<int>(context.session.State().tileCount), world::MaxTiles));
    } else {
      message = "tile " + std::to_string(tile) + " (" + file + ") cannot be drawn at " +
                Position(static_cast<runtime::Single>(row), static_cast<runtime::Single>(col)) +
                ": " + DrawHint(*failure);
    }
    repeated[key].diagnostic = context.sink.Add(Severity::Error, path, line, message, failure);
  }
  machine.channels.CloseChannel(MapChannel);
  for (const auto& [key, seen] : repeated) {
    if (seen.lines.empty() || !seen.diagnostic) {
      continue;
    }
    std::string lines;
    // Lists at most eight lines, though the count stays complete: with ten repeats, eight are
    // named, followed by ", ...".
    for (std::size_t i = 0; i < seen.lines.size() && i < 8; ++i) {
      lines += (i > 0 ? ", " : "") + std::to_string(seen.lines[i]);
    }
    if (seen.lines.size() > 8) {
      lines += ", ...";
    }
    context.sink.At(*seen.diagnostic).message +=
        " (the same on " + std::to_string(seen.lines.size()) + " more lines: " + lines + ")";
  }
  return scan;
}

void CheckHeroStart(CheckContext& context) {
  auto found = context.scans.find(world::StartMap);
  if (found == context.scans.end() || !found->second.opened) {
    return;
  }
  const MapScan& grass = found->second;
  int index = static_cast<int>(world::StartRow) * MapColumns + static_cast<int>(world::StartCol);
  // The cell at index needs index + 1 lines, so a map that ended earlier has no start cell to
  // judge.
  if (grass.linesRead <= index) {
    return;
  }
  try {
    int tile = world::TileNumberOf(grass.cells[static_cast<std::size_t>(index)]);
    const runtime::Single* flag = context.session.State().tileBlocking.At(tile);
    if (flag != nullptr && *flag == 1) {
      context.sink.Add(
          Severity::Warning, grass.path, index + 1,
          "the hero starts on row 8, column 8, on tile " + std::to_string(tile) + " (" +
              world::TileName(context.session.State(), tile) +
              "), which blocks: every step from it is possible, but none back onto it");
    }
  } catch (const RuntimeError&) {
    // Already told by the scan of the map.
  }
}

void CheckUnreachedMaps(CheckContext& context) {
  auto entries = context.session.Machine().drive.Files().ListFolder({"GD", "WANDER", "MAPS"});
  if (!entries) {
    return;
  }
  std::set<platform::DosComponents> reached;
  int maps = 0;
  for (const auto& [name, scan] : context.scans) {
    if (scan.opened && scan.resolved) {
      // Counts files, not names: insert reports false for a path already present, so a map reached
      // under two names counts once.
      maps += reached.insert(scan.resolved->components).second ? 1 : 0;
    }
  }
  context.sink.Result().maps = maps;
  for (const platform::FolderEntry& entry : *entries) {
    platform::DosComponents path{"GD", "WANDER", "MAPS", entry.name};
    if (entry.isFolder || reached.contains(path)) {
      continue;
    }
    context.sink.Add(Severity::Warning, "maps\\" + entry.name, 0,
                     "no portal leads to this map from grass: the game never shows it");
  }
}

}  // namespace wander::tools

// The checks of the tile catalogue: the listing of the tiles folder against the world's kept tile
// order or its last "tile.lst" (and its manifest), the tile files' times, and "boundary.lst".
#include <algorithm>

#include "app/common/kept_tile_order.hpp"
#include "check_context.hpp"
#include "sources/tile_list.hpp"
#include "sources/world_source.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::tools {

using runtime::ErrorNumber;
using runtime::RuntimeError;
using runtime::Text;
using world::CatalogueChannel;

namespace {

// The order the tiles had: the world's kept tile order, which a start that found them moved
// left as it was; else its own "tile.lst" from its last start, read as LoadTileCatalogue reads it.
void ReadLastTileList(CheckContext& context) {
  // The kept order wins over "tile.lst"; ReadTileList is asked only when there is no kept order.
  std::optional<std::vector<Text>> list = app::ReadKeptTileOrder(context.location.GameFolderPath());
  // Set before the fallback fills the same variable, since CheckTileNumbers names the source of
  // the order by this flag.
  context.tileOrderKept = list.has_value();
  if (!list) {
    list = ReadTileList(context.session.Machine());
  }
  // A missing list and an empty one look alike in lastTileList, so this flag tells them apart;
  // without a list CheckTileNumbers skips the comparison.
  context.hasLastTileList = list.has_value();
  context.lastTileList = list.value_or(std::vector<Text>{});
}

// Searches the numbered names from 1 up and returns 0 for a name that is not listed. The
// comparison is exact, so callers pass names in upper case with the ".GRH" ending, as the listing
// has them.
int NumberOf(const world::GameState& state, const Text& name) {
  for (int n = 1; n <= world::MaxTiles; ++n) {
    if (*state.tileNames.At(n) == name) {
      return n;
    }
  }
  return 0;
}

// Tiles whose files share a modification time: their order among themselves, and so their
// numbers, is left to the listing and may change when the world is copied.
void CheckTileTimes(CheckContext& context) {
  auto entries = context.session.Machine().drive.Files().ListFolder({"GD", "WANDER", "TILES"});
  if (!entries) {
    return;
  }
  // Grouping by the exact nanosecond time lets one warning cover a whole group. The map is sorted
  // by time, so the groups come out oldest first.
  std::map<std::int64_t, std::vector<std::string>> byTime;
  for (const platform::FolderEntry& entry : *entries) {
    if (!entry.isFolder && entry.name.ends_with(".GRH")) {
      byTime[entry.modifiedNs].push_back(entry.name);
    }
  }
  for (const auto& [time, names] : byTime) {
    if (names.size() < 2) {
      continue;
    }
    std::string list;
    for (const std::string& name : names) {
      list += (list.empty() ? "" : ", ") + name + " (now " +
              std::to_string(NumberOf(context.session.State(), name)) + ")";
    }
    context.sink.Add(
        Severity::Warning, "tiles", 0,
        std::to_string(names.size()) + " tile files share one modification time: " + list +
            "; their numbers are not fixed (the listing orders them by name here, and copying "
            "the world may change it); give each tile file a time of its own");
  }
}

// Reads the flags through the game's own channel, then compares their count with the listing and
// checks each value. It needs the tile names and count that LoadCatalogue leaves in the state.
void CheckBoundaries(CheckContext& context) {
  if (context.brokenLineEnds.contains("BOUNDARY.LST")) {
    return;
  }
  runtime::InputChannels& channels = context.session.Machine().channels;
  runtime::RoutineScope scope(runtime::Routine::LoadTileCatalogue);
  DiagnosticSink& sink = context.sink;
  try {
    // A file that cannot be opened ends the check here; going on with no flags would add a second
    // warning naming every tile as lacking one.
    channels.OpenForInput("boundary.lst", CatalogueChannel);
  } catch (const RuntimeError& failure) {
    sink.Add(Severity::Error, "boundary.lst", 0,
             "cannot be opened: " + OpenHint(failure.Number()) + "; the game stops at start-up",
             failure);
    return;
  }
  // A reference into the context, so the flags read stay there after this check returns.
  std::vector<runtime::Single>& flags = context.flags;
  while (channels.AtEndOfFile(CatalogueChannel) != -1) {
    // The 1-based place of the number about to be read: with 36 flags stored, a failure is told as
    // "number 37".
    int number = static_cast<int>(flags.size()) + 1;
    try {
      flags.push_back(channels.ReadNumber(CatalogueChannel));
    } catch (const RuntimeError& failure) {
      // The loop has just seen that the end was not reached, so this failure means characters
      // remain but hold no number. The place given is that of the last good number.
      if (failure.Number() == ErrorNumber::InputPastEndOfFile) {
        sink.Add(Severity::Error, "boundary.lst", 0,
                 "blanks after the last line end: the game finds characters left, reads on and "
                 "finds no number; remove them",
                 failure, "after number " + std::to_string(number - 1));
      } else {
        sink.Add(Severity::Error, "boundary.lst", 0, "the number cannot be read", failure,
                 "number " + std::to_string(number));
      }
      // Reading stops at the first failure, but the flags before it are kept and counted below. A
      // bad number 37 leaves 36 flags, so with 55 tiles the warning about missing flags follows
      // too.
      break;
    }
  }
  channels.CloseChannel(CatalogueChannel);

  const world::GameState& state = context.session.State();
  // The count may exceed the table, so it is capped to keep every tile number used below within 1
  // to MaxTiles.
  int tileCount = std::min(static_cast<int>(state.tileCount), world::MaxTiles);
  int flagCount = static_cast<int>(flags.size());
  if (flagCount > world::MaxTiles) {
    sink.Add(Severity::Warning, "boundary.lst", 0,
             "holds " + std::to_string(flagCount) + " flags; the game keeps the first 480 only");
  }
  if (flagCount > tileCount) {
    sink.Add(Severity::Warning, "boundary.lst", 0,
             "holds " + std::to_string(flagCount) + " flags for " + std::to_string(tileCount) +
                 " tiles: flags are matched to tiles by place alone, so the flags from number " +
                 std::to_string(tileCount + 1) + " on belong to no tile (is a tile file missing?)");
  }
  // With 50 flags for 55 tiles, the tiles numbered 51 to 55 are named.
  if (flagCount < tileCount) {
    std::string tiles;
    for (int n = flagCount + 1; n <= tileCount; ++n) {
      tiles +=
          (n > flagCount + 1 ? ", " : "") + std::to_string(n) + " " + world::TileName(state, n);
    }
    sink.Add(
        Severity::Warning, "boundary.lst", 0,
        "holds " + std::to_string(flagCount) + " flags for " + std::to_string(tileCount) +
            " tiles: the tiles without a flag let the hero pass, walls among them too: " + tiles);
  }
  // Flags past MaxTiles are not looked at one by one; the warning on their count covers them.
  for (int index = 0; index < flagCount && index < world::MaxTiles; ++index) {
    runtime::Single flag = flags[static_cast<std::size_t>(index)];
    if (flag != 0 && flag != 1) {
      sink.Add(Severity::Warning, "boundary.lst", 0,
               "the flag of tile " + std::to_string(index + 1) + " is " + std::to_string(flag) +
                   ": only exactly 1 blocks, every other value lets the hero pass",
               std::nullopt, "number " + std::to_string(index + 1));
    }
  }
}

// The maps that use a tile number and on how many cells, as "maps/grass.map (12 cells)" with
// "uses" or "use" after them.
std::string MapsUsing(const CheckContext& context, int tile) {
  // Counts from the map scans held in the context, so these must be filled before; CheckWorld
  // calls CheckTileNumbers last, after the maps.
  std::string maps;
  int count = 0;
  for (const auto& [name, scan] : context.scans) {
    int cells = 0;
    // Only the lines really read are counted, so a map that broke off early gives the cells up to
    // that point.
    for (int i = 0; i < scan.linesRead; ++i) {
      try {
        // The try stands inside the loop, so a cell that gives no tile number is skipped and the
        // rest of the map still counts.
        cells += world::TileNumberOf(scan.cells[static_cast<std::size_t>(i)]) == tile ? 1 : 0;
      } catch (const RuntimeError&) {
        // Told by the scan of the map.
      }
    }
    if (cells > 0) {
      ++count;
      maps += (maps.empty() ? "" : ", ") + context.sink.HostPath(scan.path) + " (" +
              std::to_string(cells) + (cells == 1 ? " cell)" : " cells)");
    }
  }
  return maps.empty() ? maps : maps + (count == 1 ? " uses" : " use");
}

// Names each tile whose number in the listing differs from its number in an earlier order.
void TellMovedTiles(CheckContext& context, const std::vector<Text>& earlier,
                    const std::string& what, const std::string& mend) {
  const world::GameState& state = context.session.State();
  int moved = 0;
  // The loop runs over the earlier order, so a tile added since is not itself reported, only those
  // it pushed to other numbers. If A, B, C has become B, C, then A is no longer listed, B went
  // from 2 to 1 and C from 3 to 2: three errors.
  for (std::size_t i = 0; i < earlier.size() && i < world::MaxTiles; ++i) {
    int was = static_cast<int>(i) + 1;
    int now = NumberOf(state, earlier[i]);
    if (now == was) {
      continue;
    }
    ++moved;
    // Map cells hold numbers, not names, so the maps are looked up by the old number, and shownNow
    // is the tile that has this number today.
    std::string maps = MapsUsing(context, was);
    Text shownNow = world::TileName(state, was);
    context.sink.Add(
        Severity::Error, "tiles", 0,
        "tile " + earlier[i] + " was number " + std::to_string(was) + " in " + what +
            (now == 0
                 ? " and is no longer listed"
                 : " and is now number " + std::to_string(now) + " (its file's time changed)") +
            (maps.empty()
                 ? std::string("; no map uses number ") + std::to_string(was)
                 : "; " + maps + " number " + std::to_string(was) + ", which will show " +
                       (shownNow.empty() ? std::string("no tile (the game stops)") : shownNow) +
                       " instead"));
  }
  // The remedy is the same for all moved tiles, so it is told once, after them.
  if (moved > 0) {
    context.sink.Add(Severity::Error, "tiles", 0,
                     std::to_string(moved) +
                         (moved == 1 ? " tile number moved" : " tile numbers moved") + " since " +
                         what + ": " + mend);
  }
}

}  // namespace

// The last order is read before LoadCatalogue, which makes a new "tile.lst" in memory; read later,
// the list could be the new one compared with itself. The time and boundary checks come after the
// load because they use its names and count.
void CheckCatalogue(CheckContext& context) {
  ReadLastTileList(context);
  try {
    context.session.LoadCatalogue();
  } catch (const RuntimeError&) {
    // The names are read before "boundary.lst"; its own check below says what went wrong.
    context.session.Machine().channels.CloseAll();
  }
  const world::GameState& state = context.session.State();
  context.sink.Result().tiles = std::min(static_cast<int>(state.tileCount), world::MaxTiles);
  // The check goes on after this error, so flags in "boundary.lst" are then also told as belonging
  // to no tile.
  if (state.tileCount == 0) {
    context.sink.Add(Severity::Error, "tiles", 0,
                     "the folder holds no tile files (*.grh): no map cell can be drawn");
  }
  if (state.tileCount > world::MaxTiles) {
    context.sink.Add(Severity::Warning, "tiles", 0,
                     "the folder holds " + std::to_string(static_cast<int>(state.tileCount)) +
                         " tile files; the game keeps the first 480 only, by date, and the "
                         "newer ones have no number");
  }
  CheckTileTimes(context);
  CheckBoundaries(context);
}

// Compares today's numbers with up to two earlier orders, the world's own and the manifest of the
// sources. They are independent, so a tile that differs from both is told twice, each time with
// its own remedy.
void CheckTileNumbers(CheckContext& context) {
  // The suggested command names the world by the game folder if one is set, else by the drive C
  // folder.
  std::string mend = context.location.gameFolder.empty()
                         ? "--drive-c " + context.location.driveC.string()
                         : "--game-dir " + context.location.gameFolder.string();
  if (context.hasLastTileList) {
    TellMovedTiles(
        context, context.lastTileList,
        context.tileOrderKept
            ? "the world's kept tile order (" + std::string(app::KeptTileOrderFile) + ")"
            : std::string("the world's last tile.lst"),
        "\"wander-tools restamp " + mend + "\" gives the tile files times in that order again");
  }
  if (context.sources.empty()) {
    return;
  }
  // Sources that cannot be read give one error for the world as a whole, and the manifest
  // comparison is left out.
  platform::Result<WorldSource> world = ReadWorldSource(context.sources);
  if (!world) {
    context.sink.Add(Severity::Error, "", 0, "the sources cannot be read: " + world.error());
    return;
  }
  std::vector<Text> manifest;
  for (const SourceTile& tile : world->tiles) {
    // NumberOf compares exactly, so a manifest tile "grass" must become "GRASS.GRH" to be found.
    // Its place in the manifest, counted from 1, is its expected number.
    manifest.push_back(runtime::UpperCase(tile.name + ".grh"));
  }
  TellMovedTiles(context, manifest, "the manifest of " + context.sources.string(),
                 "\"wander-tools restamp " + mend + " --sources " + context.sources.string() +
                     "\" gives the tile files times in manifest order again");
}

}  // namespace wander::tools

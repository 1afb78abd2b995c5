// Benchmarks of loading a map, of the main loop's passes and of start-up, on the bundled world
// and on worlds grown beyond it, each beside the floor of the same file reads done with plain
// host calls. Every figure checks that its run did the work it claims: the passes, where they
// ended, the files opened, the bytes read.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_world.hpp"
#include "game/game_main.hpp"
#include "runtime/errors.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::bench {

namespace {

namespace fs = std::filesystem;
using runtime::Single;
using runtime::Text;

// The worlds the figures run on: the bundled one and copies of it grown as worlds grow.
enum class World {
  Bundled,
  UnrelatedFiles,  // 20,000 files that are no tiles in the tiles folder
  SectionsAhead,   // 300 sections of 40 portals ahead of the portal table's own
  FortyPortals,    // the first map with 40 portals
};

constexpr int UnrelatedFileCount = 20000;
constexpr int SectionsAheadCount = 300;
constexpr int PortalsPerSection = 40;
constexpr int PortalsOnFirstMap = 40;

// A copy of the bundled world grown into the world asked for, made once on first use.
const fs::path& DriveOf(World world) {
  static std::map<World, std::unique_ptr<DriveCopy>> copies;
  std::unique_ptr<DriveCopy>& copy = copies[world];
  if (copy == nullptr) {
    copy = std::make_unique<DriveCopy>(BundledDriveC());
    switch (world) {
      case World::Bundled:
        break;
      case World::UnrelatedFiles:
        AddUnrelatedFiles(copy->Path(), UnrelatedFileCount);
        break;
      case World::SectionsAhead:
        AddSectionsAhead(copy->Path(), SectionsAheadCount, PortalsPerSection);
        break;
      case World::FortyPortals:
        AddPortalsToFirstMap(copy->Path(), PortalsOnFirstMap);
        break;
    }
  }
  return copy->Path();
}

// One game per world for the whole program, after its start-up.
PreparedGame& GameOn(World world) {
  static std::map<World, std::unique_ptr<PreparedGame>> games;
  std::unique_ptr<PreparedGame>& game = games[world];
  if (game == nullptr) {
    game = std::make_unique<PreparedGame>(DriveOf(world));
  }
  return *game;
}

void LoadStartMap(world::GameContext& game) {
  Text name = world::StartMap;
  world::LoadMap(game, name);
  world::LoadPortals(game);
}

// The main loop's pass as the game runs it: the hero's cell taken, then the key handled.
void Pass(world::GameContext& game, const Text& key) {
  world::GameState& state = game.state;
  state.heroCell =
      runtime::StoreNumber(runtime::Extended{state.heroRow} * world::MapColumns + state.heroCol);
  game::HandleKey(game, key);
}

const Text KeyUp("\0H", 2);
const Text KeyDown("\0P", 2);
const Text KeyRight("\0M", 2);
const Text KeyLeft("\0K", 2);

// Room for the largest file the game reads.
std::array<std::uint8_t, 65536>& ReadBuffer() {
  static std::array<std::uint8_t, 65536> buffer{};
  return buffer;
}

// A benchmark body that stops with the game's failure instead of ending the program.
template <typename Body>
void Guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const runtime::RuntimeError& error) {
    state.SkipWithError("the game failed");
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// The floor: the files read plainly, checked to be read whole each time.
void ReadFloor(benchmark::State& state, const std::vector<std::string>& files) {
  const std::size_t bytes = TotalBytes(files);
  std::size_t read = 0;
  for (auto _ : state) {
    read = ReadFilesPlainly(files, ReadBuffer());
    benchmark::DoNotOptimize(read);
  }
  if (read != bytes) {
    state.SkipWithError("the floor did not read the files whole");
  }
  state.counters["files"] = static_cast<double>(files.size());
}

// LoadMap of the first map: 240 cells read from the map file, each tile file read and drawn.
std::vector<std::string> LoadMapFiles() {
  PreparedGame& prepared = GameOn(World::Bundled);
  return prepared.FilesReadBy([&] {
    Text name = world::StartMap;
    world::LoadMap(prepared.Game(), name);
  });
}

void BM_LoadMap(benchmark::State& state) {
  Guarded(state, [&] {
    PreparedGame& prepared = GameOn(World::Bundled);
    world::GameContext& game = prepared.Game();
    const std::size_t files = LoadMapFiles().size();
    const std::size_t opensBefore = prepared.Recorder().opens;
    for (auto _ : state) {
      Text name = world::StartMap;
      world::LoadMap(game, name);
    }
    if (prepared.Recorder().opens - opensBefore != files * state.iterations() ||
        game.state.currentMap != world::StartMap || files != world::MapCellCount + 1) {
      state.SkipWithError("LoadMap did not read the map and its 240 tiles each time");
    }
    state.counters["files"] = static_cast<double>(files);
  });
}

void BM_LoadMapFloorRead(benchmark::State& state) {
  ReadFloor(state, LoadMapFiles());
}

void BM_LoadMapFloorReadCopy(benchmark::State& state) {
  std::vector<std::string> files = LoadMapFiles();
  platform::VideoMemory video;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAndCopyPlainly(files, ReadBuffer(), video));
    benchmark::ClobberMemory();
  }
}

// LoadPortals of the first map with 300 sections of other maps ahead of its own: the header
// search passes over them all.
std::vector<std::string> LoadPortalsFiles() {
  PreparedGame& prepared = GameOn(World::SectionsAhead);
  return prepared.FilesReadBy([&] { world::LoadPortals(prepared.Game()); });
}

void BM_LoadPortalsSectionsAhead(benchmark::State& state) {
  Guarded(state, [&] {
    PreparedGame& prepared = GameOn(World::SectionsAhead);
    world::GameContext& game = prepared.Game();
    const std::vector<std::string> files = LoadPortalsFiles();
    const int records = PortalsOfFirstMap(DriveOf(World::SectionsAhead));
    bool found = true;
    for (auto _ : state) {
      world::LoadPortals(game);
      state.PauseTiming();
      // The table holds the first map's records and nothing after them.
      const world::GameState& now = game.state;
      found = found && now.currentMap == world::StartMap && records > 0 &&
              !now.portalFields.At(world::PortalRecordFields * (records - 1) + 1)->empty() &&
              now.portalFields.At(world::PortalRecordFields * records + 1)->empty();
      state.ResumeTiming();
    }
    if (!found || files.size() != 1) {
      state.SkipWithError("LoadPortals did not read the first map's section");
    }
    state.counters["bytes"] = static_cast<double>(TotalBytes(files));
  });
}

void BM_LoadPortalsSectionsAheadFloorRead(benchmark::State& state) {
  ReadFloor(state, LoadPortalsFiles());
}

// Passes of the main loop from a cell of the first map and back to it.
struct PassRun {
  World world;
  Single row;
  Single col;
  std::vector<Text> keys;  // the passes of one iteration, which end where they began
  // Before each pass the tile file under the hero is saved anew, as a world maker saving a tile
  // during play does, in turn with its pixels changed and as it was; the pass must show it.
  bool saveTileBeforeEachPass = false;
};

// The files one iteration of the passes reads, in order.
std::vector<std::string> PassFiles(const PassRun& run) {
  PreparedGame& prepared = GameOn(run.world);
  world::GameContext& game = prepared.Game();
  LoadStartMap(game);
  game.state.heroRow = run.row;
  game.state.heroCol = run.col;
  return prepared.FilesReadBy([&] {
    for (const Text& key : run.keys) {
      Pass(game, key);
    }
  });
}

// The host path of the tile file of a cell of the current map, each looked up once.
const std::string& TileFileOf(PreparedGame& prepared, Single row, Single col) {
  static std::map<std::pair<const PreparedGame*, int>, std::string> known;
  const world::GameState& state = prepared.Game().state;
  int index = static_cast<int>(row) * world::MapColumns + static_cast<int>(col) + 1;
  auto [found, added] = known.try_emplace({&prepared, index});
  if (added) {
    Text name = world::TileName(state, world::TileNumberOf(*state.mapCells.At(index)));
    found->second = prepared.HostPath({"GD", "WANDER", "TILES", name});
  }
  return found->second;
}

std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first pixel of a tile file: after the 7-byte file header and the 4-byte picture header.
constexpr std::size_t FirstPixel = 11;

void BM_Passes(benchmark::State& state, const PassRun& run) {
  Guarded(state, [&] {
    PreparedGame& prepared = GameOn(run.world);
    world::GameContext& game = prepared.Game();
    const std::size_t files = PassFiles(run).size();
    LoadStartMap(game);
    game.state.heroRow = run.row;
    game.state.heroCol = run.col;
    const int passesBefore = game.state.passes;
    const std::size_t opensBefore = prepared.Recorder().opens;
    bool shown = true;
    std::size_t saves = 0;
    for (auto _ : state) {
      for (const Text& key : run.keys) {
        if (!run.saveTileBeforeEachPass) {
          Pass(game, key);
          continue;
        }
        state.PauseTiming();
        const world::GameState& now = game.state;
        const std::string& tile = TileFileOf(prepared, now.heroRow, now.heroCol);
        std::string saved = ReadWhole(tile);
        saved.at(FirstPixel) = static_cast<char>(saved[FirstPixel] ^ 0x01);
        ReplaceFile(tile, saved);
        ++saves;
        const int x = static_cast<int>(now.heroCol) * world::TileSize;
        const int y = static_cast<int>(now.heroRow) * world::TileSize;
        state.ResumeTiming();
        Pass(game, key);
        // The cell the hero left shows the tile as just saved.
        shown = shown &&
                game.screen.Memory()
                        .frameBuffer[static_cast<std::size_t>(y * platform::ScreenWidth + x)] ==
                    static_cast<std::uint8_t>(saved[FirstPixel]);
      }
    }
    const auto iterations = static_cast<std::size_t>(state.iterations());
    const world::GameState& end = game.state;
    if (end.passes - passesBefore != static_cast<int>(run.keys.size() * iterations) ||
        end.heroRow != run.row || end.heroCol != run.col || end.currentMap != world::StartMap) {
      state.SkipWithError("the passes did not walk as expected");
    }
    if (prepared.Recorder().opens - opensBefore != files * iterations) {
      state.SkipWithError("the passes did not open their files each time");
    }
    if (!shown || saves != (run.saveTileBeforeEachPass ? run.keys.size() * iterations : 0)) {
      state.SkipWithError("a pass did not show the tile saved before it");
    }
    state.counters["passes"] = static_cast<double>(run.keys.size());
    state.counters["files"] = static_cast<double>(files);
  });
}

void BM_PassesFloorRead(benchmark::State& state, const PassRun& run) {
  std::vector<std::string> files;
  Guarded(state, [&] { files = PassFiles(run); });
  ReadFloor(state, files);
  state.counters["passes"] = static_cast<double>(run.keys.size());
}

// Start-up as the game goes through it, on a fresh drive each time: the tile list written and
// read, the palette, the first map and its portals.
std::vector<std::string> StartUpFiles(World world) {
  PreparedGame probe(DriveOf(world), /*record=*/true);
  return probe.HostPaths(probe.Recorder().opened);
}

void BM_StartUp(benchmark::State& state, World world) {
  Guarded(state, [&] {
    const std::size_t files = StartUpFiles(world).size();
    const Single tiles = GameOn(world).Game().state.tileCount;
    bool whole = true;
    for (auto _ : state) {
      auto game = std::make_unique<PreparedGame>(DriveOf(world));
      state.PauseTiming();
      const world::GameState& started = game->Game().state;
      whole = whole && started.currentMap == world::StartMap && started.tileCount == tiles &&
              game->Recorder().opens == files;
      game.reset();
      state.ResumeTiming();
    }
    if (!whole || tiles < 1) {
      state.SkipWithError("a start-up did not read the tiles and draw the first map");
    }
    state.counters["files"] = static_cast<double>(files);
  });
}

// The floor of start-up: the tiles folder listed by name and the files start-up reads read.
void BM_StartUpFloor(benchmark::State& state, World world) {
  std::vector<std::string> files;
  Guarded(state, [&] { files = StartUpFiles(world); });
  const std::string tiles = (GameFolderOf(DriveOf(world)) / "tiles").string();
  const std::size_t entries = ListFolderPlainly(tiles);
  const std::size_t bytes = TotalBytes(files);
  bool whole = true;
  for (auto _ : state) {
    std::size_t listed = ListFolderPlainly(tiles);
    std::size_t read = ReadFilesPlainly(files, ReadBuffer());
    whole = whole && listed == entries && read == bytes;
  }
  if (!whole) {
    state.SkipWithError("the floor did not list the folder and read the files whole");
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["listed"] = static_cast<double>(entries);
}

// From the start cell one step right and back.
const PassRun KeyPass{World::Bundled, world::StartRow, world::StartCol, {KeyRight, KeyLeft}};
const PassRun KeyPassFortyPortals{
    World::FortyPortals, world::StartRow, world::StartCol, {KeyRight, KeyLeft}};
// Through the portal at the top of the first map to the woods, and back through the woods'
// portal at the bottom: two passes, each loading and drawing a map and reading its portals.
const PassRun PortalPass{World::Bundled, 0, world::StartCol, {KeyUp, KeyDown}};
const PassRun PortalPassSectionsAhead{World::SectionsAhead, 0, world::StartCol, {KeyUp, KeyDown}};
const PassRun PassAfterSave{
    World::Bundled, world::StartRow, world::StartCol, {KeyRight, KeyLeft}, true};
const PassRun PassAfterSaveUnrelated{
    World::UnrelatedFiles, world::StartRow, world::StartCol, {KeyRight, KeyLeft}, true};

void Register() {
  auto micro = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
  micro(benchmark::RegisterBenchmark("BM_LoadMap", BM_LoadMap));
  micro(benchmark::RegisterBenchmark("BM_LoadMapFloorRead", BM_LoadMapFloorRead));
  micro(benchmark::RegisterBenchmark("BM_LoadMapFloorReadCopy", BM_LoadMapFloorReadCopy));
  micro(benchmark::RegisterBenchmark("BM_LoadPortalsSectionsAhead", BM_LoadPortalsSectionsAhead));
  micro(benchmark::RegisterBenchmark("BM_LoadPortalsSectionsAheadFloorRead",
                                     BM_LoadPortalsSectionsAheadFloorRead));
  const std::pair<const char*, const PassRun*> passes[] = {
      {"KeyPass", &KeyPass},
      {"KeyPassFortyPortals", &KeyPassFortyPortals},
      {"PortalPass", &PortalPass},
      {"PortalPassSectionsAhead", &PortalPassSectionsAhead},
      {"PassAfterSave", &PassAfterSave},
      {"PassAfterSaveUnrelatedFiles", &PassAfterSaveUnrelated},
  };
  for (const auto& [name, run] : passes) {
    micro(benchmark::RegisterBenchmark((std::string("BM_") + name).c_str(), BM_Passes, *run));
    micro(benchmark::RegisterBenchmark((std::string("BM_") + name + "FloorRead").c_str(),
                                       BM_PassesFloorRead, *run));
  }
  const std::pair<const char*, World> starts[] = {
      {"StartUp", World::Bundled},
      {"StartUpUnrelatedFiles", World::UnrelatedFiles},
  };
  for (const auto& [name, world] : starts) {
    micro(benchmark::RegisterBenchmark((std::string("BM_") + name).c_str(), BM_StartUp, world));
    micro(benchmark::RegisterBenchmark((std::string("BM_") + name + "Floor").c_str(),
                                       BM_StartUpFloor, world));
  }
}

const bool registered = (Register(), true);

}  // namespace

}  // namespace wander::bench

// Benchmarks of loading a map and of the main loop's passes, each beside the floor of the same
// file reads done with plain host calls.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "bench_world.hpp"
#include "game/game_main.hpp"
#include "runtime/errors.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::bench {

namespace {

// One copy of the world and one game for the whole program, made on first use.
PreparedGame& TheGame() {
  static DriveCopy copy(BundledDriveC());
  static PreparedGame game(copy.Path());
  return game;
}

void LoadGrass(world::Game& game) {
  runtime::Text name = "grass";
  world::LoadMap(game, name);
  world::LoadPortals(game);
}

// The main loop's pass as the game runs it: the hero's cell taken, then the key handled.
void Pass(world::Game& game, const runtime::Text& key) {
  world::GameState& state = game.state;
  state.heroCell =
      runtime::StoreNumber(runtime::Extended{state.heroRow} * world::MapColumns + state.heroCol);
  game::HandleKey(game, key);
}

const runtime::Text KeyUp("\0H", 2);
const runtime::Text KeyDown("\0P", 2);
const runtime::Text KeyRight("\0M", 2);
const runtime::Text KeyLeft("\0K", 2);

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
  }
}

// LoadMap of the first map: 240 cells read from the map file, each tile file read and drawn.
void BM_LoadMap(benchmark::State& state) {
  Guarded(state, [&] {
    world::Game& game = TheGame().Game();
    for (auto _ : state) {
      runtime::Text name = "grass";
      world::LoadMap(game, name);
    }
  });
}

std::vector<std::string> LoadMapFiles() {
  PreparedGame& prepared = TheGame();
  return prepared.FilesReadBy([&] {
    runtime::Text name = "grass";
    world::LoadMap(prepared.Game(), name);
  });
}

void BM_LoadMapFloorRead(benchmark::State& state) {
  std::vector<std::string> files = LoadMapFiles();
  state.counters["files"] = static_cast<double>(files.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadFilesPlainly(files, ReadBuffer()));
  }
}

void BM_LoadMapFloorReadCopy(benchmark::State& state) {
  std::vector<std::string> files = LoadMapFiles();
  platform::VideoMemory video;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAndCopyPlainly(files, ReadBuffer(), video));
    benchmark::ClobberMemory();
  }
}

// One main-loop pass to the right and one back to the left on the first map, no portal near.
void BM_KeyPass(benchmark::State& state) {
  Guarded(state, [&] {
    world::Game& game = TheGame().Game();
    LoadGrass(game);
    game.state.heroRow = 8;
    game.state.heroCol = 8;
    for (auto _ : state) {
      Pass(game, KeyRight);
      Pass(game, KeyLeft);
    }
    if (game.state.heroCol != 8 || game.state.currentMap != "grass") {
      state.SkipWithError("the passes did not walk as expected");
    }
  });
}

void BM_KeyPassFloorRead(benchmark::State& state) {
  PreparedGame& prepared = TheGame();
  world::Game& game = prepared.Game();
  std::vector<std::string> files;
  Guarded(state, [&] {
    LoadGrass(game);
    game.state.heroRow = 8;
    game.state.heroCol = 8;
    files = prepared.FilesReadBy([&] {
      Pass(game, KeyRight);
      Pass(game, KeyLeft);
    });
  });
  state.counters["files"] = static_cast<double>(files.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadFilesPlainly(files, ReadBuffer()));
  }
}

// Through the portal at the top of the first map to the woods, and back through the woods'
// portal at the bottom: two passes, each loading and drawing a map and reading its portals.
void BM_PortalPass(benchmark::State& state) {
  Guarded(state, [&] {
    world::Game& game = TheGame().Game();
    LoadGrass(game);
    game.state.heroRow = 0;
    game.state.heroCol = 8;
    for (auto _ : state) {
      Pass(game, KeyUp);
      Pass(game, KeyDown);
    }
    if (game.state.heroRow != 0 || game.state.currentMap != "grass") {
      state.SkipWithError("the passes did not cross the portals as expected");
    }
  });
}

void BM_PortalPassFloorRead(benchmark::State& state) {
  PreparedGame& prepared = TheGame();
  world::Game& game = prepared.Game();
  std::vector<std::string> files;
  Guarded(state, [&] {
    LoadGrass(game);
    game.state.heroRow = 0;
    game.state.heroCol = 8;
    files = prepared.FilesReadBy([&] {
      Pass(game, KeyUp);
      Pass(game, KeyDown);
    });
  });
  state.counters["files"] = static_cast<double>(files.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadFilesPlainly(files, ReadBuffer()));
  }
}

BENCHMARK(BM_LoadMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMapFloorRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMapFloorReadCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyPassFloorRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortalPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortalPassFloorRead)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace wander::bench

// Figures of loading a map, of the main loop's passes and of start-up, on the bundled world and
// on worlds grown beyond it, each timed in turn with the least work that does the same: the
// same files read through kept folder descriptors, one read each, and the tiles' pixels copied.
// Every figure checks that every run did the work it claims: the passes, where they ended, the
// files opened, the bytes read. Prints a line of JSON a figure; fails when one was not checked.
//   wander_bench [PAIRS [KEY]]    KEY: one figure only (loadmap, keypass, startup100k, ...)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_world.hpp"
#include "game/game_main.hpp"
#include "paired.hpp"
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
  UnrelatedFiles,      // 20,000 files that are no tiles in the tiles folder
  ManyUnrelatedFiles,  // 100,000 of them
  SectionsAhead,       // 300 sections of 40 portals ahead of the portal table's own
  FortyPortals,        // the first map with 40 portals
};

constexpr int UnrelatedFileCount = 20000;
constexpr int ManyUnrelatedFileCount = 100000;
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
      case World::ManyUnrelatedFiles:
        AddUnrelatedFiles(copy->Path(), ManyUnrelatedFileCount);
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

// Room for the largest file the game reads, so that one read takes any of them.
std::span<std::uint8_t> ReadBuffer() {
  static std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  return buffer;
}

// LoadMap of the first map: 240 cells read from the map file, each tile file read and drawn.
std::vector<std::string> LoadMapFiles() {
  PreparedGame& prepared = GameOn(World::Bundled);
  return prepared.FilesReadBy([&] {
    Text name = world::StartMap;
    world::LoadMap(prepared.Game(), name);
  });
}

// The floor's reads of a list of files, each run checked to have read them whole.
struct FloorReads {
  explicit FloorReads(const std::vector<std::string>& files) : reads(files) {}
  void Run() {
    whole = reads.ReadAll(ReadBuffer(), video) && whole;
    ++runs;
  }
  std::string Check() const {
    return whole && runs > 0 ? "" : "the floor did not read its files whole";
  }
  KeptFolderReads reads;
  platform::VideoMemory video;
  bool whole = true;
  long runs = 0;
};

PairedFigure LoadMapFigure() {
  PreparedGame& prepared = GameOn(World::Bundled);
  auto files = std::make_shared<std::vector<std::string>>(LoadMapFiles());
  auto floor = std::make_shared<FloorReads>(*files);
  auto runs = std::make_shared<std::size_t>(0);
  auto opensBefore = std::make_shared<std::size_t>(prepared.Recorder().opens);
  return {
      .name = "LoadMap of a full map (" + std::to_string(files->size()) + " files)",
      .goal = "1.3",
      .game =
          [&prepared, runs] {
            Text name = world::StartMap;
            world::LoadMap(prepared.Game(), name);
            ++*runs;
          },
      .floor = [floor] { floor->Run(); },
      .check = [&prepared, files, floor, runs, opensBefore]() -> std::string {
        if (prepared.Recorder().opens - *opensBefore != files->size() * *runs ||
            prepared.Game().state.currentMap != world::StartMap ||
            files->size() != world::MapCellCount + 1) {
          return "LoadMap did not read the map and its 240 tiles each time";
        }
        return floor->Check();
      },
  };
}

// LoadPortals of the first map with 300 sections of other maps ahead of its own: the header
// search passes over them all.
PairedFigure LoadPortalsFigure() {
  PreparedGame& prepared = GameOn(World::SectionsAhead);
  auto files = std::make_shared<std::vector<std::string>>(
      prepared.FilesReadBy([&] { world::LoadPortals(prepared.Game()); }));
  auto floor = std::make_shared<FloorReads>(*files);
  const int records = PortalsOfFirstMap(DriveOf(World::SectionsAhead));
  auto found = std::make_shared<bool>(true);
  return {
      .name = "LoadPortals, 300 sections ahead (" + std::to_string(TotalBytes(*files)) + " bytes)",
      .goal = "",
      .game = [&prepared] { world::LoadPortals(prepared.Game()); },
      .floor = [floor] { floor->Run(); },
      .check = [&prepared, files, floor, found]() -> std::string {
        return *found && files->size() == 1 ? floor->Check()
                                            : "LoadPortals did not read the first map's section";
      },
      // The table holds the first map's records and nothing after them.
      .teardown =
          [&prepared, found, records] {
            const world::GameState& now = prepared.Game().state;
            *found = *found && now.currentMap == world::StartMap && records > 0 &&
                     !now.portalFields.At(world::PortalRecordFields * (records - 1) + 1)->empty() &&
                     now.portalFields.At(world::PortalRecordFields * records + 1)->empty();
          },
  };
}

// Passes of the main loop from a cell of the first map, the keys taken in turn; every second
// pass ends where the first began.
struct PassRun {
  World world;
  Single row;
  Single col;
  std::array<Text, 2> keys;
  // Before each pass the tile file under the hero is saved anew, as a world maker saving a tile
  // during play does, with its pixels changed; the pass must show it.
  bool saveTileBeforeEachPass = false;
};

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

struct PassState {
  PreparedGame* prepared = nullptr;
  PassRun run;
  std::vector<std::vector<std::string>> files;  // of each key
  std::vector<std::unique_ptr<FloorReads>> floors;
  std::size_t opensBefore = 0;
  int passesBefore = 0;
  long passes = 0;
  long floorRuns = 0;
  std::size_t expectedOpens = 0;
  long saves = 0;
  bool shown = true;
  // The cell the hero leaves and the pixel saved for it, for the check after the pass.
  std::size_t leftPixel = 0;
  std::uint8_t savedPixel = 0;
};

PairedFigure PassFigure(const std::string& name, const std::string& goal, const PassRun& run) {
  auto s = std::make_shared<PassState>();
  s->prepared = &GameOn(run.world);
  s->run = run;
  world::GameContext& game = s->prepared->Game();
  LoadStartMap(game);
  game.state.heroRow = run.row;
  game.state.heroCol = run.col;
  for (const Text& key : run.keys) {
    s->files.push_back(s->prepared->FilesReadBy([&] { Pass(game, key); }));
    s->floors.push_back(std::make_unique<FloorReads>(s->files.back()));
  }
  s->opensBefore = s->prepared->Recorder().opens;
  s->passesBefore = game.state.passes;
  PairedFigure figure{
      .name = name + " (" + std::to_string(s->files[0].size()) + " and " +
              std::to_string(s->files[1].size()) + " files)",
      .goal = goal,
      .game =
          [s] {
            std::size_t key = static_cast<std::size_t>(s->passes % 2);
            Pass(s->prepared->Game(), s->run.keys[key]);
            s->expectedOpens += s->files[key].size();
            ++s->passes;
          },
      .floor =
          [s] {
            s->floors[static_cast<std::size_t>(s->floorRuns % 2)]->Run();
            ++s->floorRuns;
          },
      .check = [s]() -> std::string {
        world::GameContext& played = s->prepared->Game();
        // An odd count of passes ends one cell right of the start: one more, untimed and
        // with no save before it, walks back.
        const bool walkBack = s->passes % 2 == 1;
        if (walkBack) {
          Pass(played, s->run.keys[1]);
          s->expectedOpens += s->files[1].size();
          ++s->passes;
        }
        const world::GameState& end = played.state;
        if (end.passes - s->passesBefore != s->passes || end.heroRow != s->run.row ||
            end.heroCol != s->run.col || end.currentMap != world::StartMap) {
          return "the passes did not walk as expected";
        }
        if (s->prepared->Recorder().opens - s->opensBefore != s->expectedOpens) {
          return "the passes did not open their files each time";
        }
        const long timed = s->passes - (walkBack ? 1 : 0);
        if (!s->shown || s->saves != (s->run.saveTileBeforeEachPass ? timed : 0)) {
          return "a pass did not show the tile saved before it";
        }
        std::string floor = s->floors[0]->Check();
        return floor.empty() ? s->floors[1]->Check() : floor;
      },
  };
  if (run.saveTileBeforeEachPass) {
    figure.setup = [s] {
      const world::GameState& now = s->prepared->Game().state;
      const std::string& tile = TileFileOf(*s->prepared, now.heroRow, now.heroCol);
      std::string saved = ReadWhole(tile);
      saved.at(FirstPixel) = static_cast<char>(saved[FirstPixel] ^ 0x01);
      ReplaceFile(tile, saved);
      ++s->saves;
      s->savedPixel = static_cast<std::uint8_t>(saved[FirstPixel]);
      s->leftPixel = static_cast<std::size_t>(static_cast<int>(now.heroRow) * world::TileSize *
                                                  platform::ScreenWidth +
                                              static_cast<int>(now.heroCol) * world::TileSize);
    };
    // The cell the hero left shows the tile as just saved.
    figure.teardown = [s] {
      s->shown = s->shown &&
                 s->prepared->Game().screen.Memory().frameBuffer[s->leftPixel] == s->savedPixel;
    };
  }
  return figure;
}

// Start-up as the game goes through it, on a fresh drive each time: the tile list written and
// read, the palette, the first map and its portals.
struct StartUpState {
  World world = World::Bundled;
  std::vector<std::string> files;
  std::unique_ptr<PreparedGame> game;
  std::unique_ptr<FloorReads> floor;
  Single tiles = 0;
  int tilesFolder = -1;
  std::string tileList;
  std::string outFolder;
  int out = -1;
  bool whole = true;
  bool listed = true;
  std::size_t tilesListed = 0;
};

PairedFigure StartUpFigure(const std::string& name, const std::string& goal, World world) {
  auto s = std::make_shared<StartUpState>();
  s->world = world;
  {
    PreparedGame probe(DriveOf(world), /*record=*/true);
    s->files = probe.HostPaths(probe.Recorder().opened);
    s->tiles = probe.Game().state.tileCount;
  }
  const fs::path gameFolder = GameFolderOf(DriveOf(world));
  s->tileList = ReadWhole(HostPathOf(DriveOf(world), {"GD", "WANDER", "TILE.LST"}));
  s->floor = std::make_unique<FloorReads>(s->files);
  s->tilesFolder = s->floor->reads.FolderOf((gameFolder / "tiles").string());
  std::string pattern = (fs::temp_directory_path() / "wander-floor-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder for the floor's tile list");
  }
  s->outFolder = pattern;
  s->out = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return {
      .name = name + " (" + std::to_string(s->files.size()) + " files)",
      .goal = goal,
      .game = [s] { s->game = std::make_unique<PreparedGame>(DriveOf(s->world)); },
      .floor =
          [s] {
            s->floor->reads.ReopenFolders();
            s->tilesFolder =
                s->floor->reads.FolderOf((GameFolderOf(DriveOf(s->world)) / "tiles").string());
            std::size_t tiles = ListTilesAndWriteTileList(s->tilesFolder, s->out, s->tileList);
            s->listed = s->listed && tiles == static_cast<std::size_t>(s->tiles);
            s->floor->Run();
          },
      .check = [s]() -> std::string {
        ::close(s->out);
        std::error_code ignored;
        fs::remove_all(s->outFolder, ignored);
        if (!s->whole || s->tiles < 1) {
          return "a start-up did not read the tiles and draw the first map";
        }
        if (!s->listed) {
          return "the floor did not list the tiles";
        }
        return s->floor->Check();
      },
      .teardown =
          [s] {
            const world::GameState& started = s->game->Game().state;
            s->whole = s->whole && started.currentMap == world::StartMap &&
                       started.tileCount == s->tiles &&
                       s->game->Recorder().opens == s->files.size();
            s->game.reset();
          },
  };
}

// From the start cell one step right and back.
const PassRun KeyPass{World::Bundled, world::StartRow, world::StartCol, {KeyRight, KeyLeft}};
const PassRun KeyPassFortyPortals{
    World::FortyPortals, world::StartRow, world::StartCol, {KeyRight, KeyLeft}};
// Through the portal at the top of the first map to the woods, and back through the woods'
// portal at the bottom: each pass loads and draws a map and reads its portals.
const PassRun PortalPass{World::Bundled, 0, world::StartCol, {KeyUp, KeyDown}};
const PassRun PortalPassSectionsAhead{World::SectionsAhead, 0, world::StartCol, {KeyUp, KeyDown}};
const PassRun PassAfterSave{
    World::Bundled, world::StartRow, world::StartCol, {KeyRight, KeyLeft}, true};
const PassRun PassAfterSaveUnrelated{
    World::UnrelatedFiles, world::StartRow, world::StartCol, {KeyRight, KeyLeft}, true};

}  // namespace

// NumericValue against strtod (number_bench.cpp).
PairedFigure NumericValueFigure();

}  // namespace wander::bench

int main(int argc, char** argv) {
  using namespace wander::bench;
  const int pairs = argc > 1 ? std::max(11, std::atoi(argv[1])) : 21;
  const std::string only = argc > 2 ? argv[2] : "";
  // Each figure is made only when it runs, so that a world is grown only when asked for; the
  // keys name them for the second argument.
  const std::vector<std::pair<const char*, std::function<PairedFigure()>>> figures = {
      {"loadmap", LoadMapFigure},
      {"keypass", [] { return PassFigure("main-loop pass, bundled map", "1.3", KeyPass); }},
      {"keypass40",
       [] {
         return PassFigure("main-loop pass, a map of 40 portals", "1.3", KeyPassFortyPortals);
       }},
      {"portal", [] { return PassFigure("pass through a portal", "1.3", PortalPass); }},
      {"portal300",
       [] {
         return PassFigure("pass through a portal, 300 sections ahead", "",
                           PortalPassSectionsAhead);
       }},
      {"loadportals", LoadPortalsFigure},
      {"saved", [] { return PassFigure("pass after a tile is saved", "1ms", PassAfterSave); }},
      {"saved20k",
       [] {
         return PassFigure("pass after a tile is saved, 20,000 unrelated files in tiles", "1ms",
                           PassAfterSaveUnrelated);
       }},
      {"startup", [] { return StartUpFigure("start-up in-process", "", World::Bundled); }},
      {"startup20k",
       [] {
         return StartUpFigure("start-up, 20,000 unrelated files in tiles", "",
                              World::UnrelatedFiles);
       }},
      {"startup100k",
       [] {
         return StartUpFigure("start-up, 100,000 unrelated files in tiles", "1.5",
                              World::ManyUnrelatedFiles);
       }},
      {"numbers", NumericValueFigure},
  };
  bool allChecked = true;
  for (const auto& [key, make] : figures) {
    if (!only.empty() && only != key) {
      continue;
    }
    PairedFigure figure;
    try {
      figure = make();
    } catch (const std::exception& error) {
      std::printf("{\"figure\": \"%s\", \"failure\": \"%s\"}\n", key, error.what());
      allChecked = false;
      continue;
    }
    allChecked = TimePairs(figure, pairs) && allChecked;
  }
  return allChecked ? 0 : 1;
}

// What the checks of one world share: the sink they report to, the game session they read the
// world with, and what one check finds for the next. Each check_*.cpp checks one kind of file.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "check.hpp"
#include "runtime/dos_names.hpp"
#include "tool_session.hpp"
#include "world/game.hpp"

namespace wander::tools {

// Collects the diagnostics, each problem once (a map reached under two names is scanned once per
// name), with file names shown as host paths relative to the game folder.
class DiagnosticSink {
 public:
  explicit DiagnosticSink(std::filesystem::path gameFolder) : gameFolder_(std::move(gameFolder)) {}

  // Adds a diagnostic; file is a name the game uses ("maps\GRASS.MAP") or a host path relative
  // to the game folder. Returns its index, or nullopt when the same was said before.
  std::optional<std::size_t> Add(Severity severity, const std::string& file, int line,
                                 std::string message,
                                 std::optional<runtime::RuntimeError> failure = std::nullopt,
                                 std::string item = "");
  Diagnostic& At(std::size_t index) { return result_.diagnostics[index]; }
  CheckResult& Result() { return result_; }

  // The host path relative to the game folder of a name the game uses: each part as the host
  // spells it where it exists, "/" between the parts.
  std::string HostPath(const std::string& name) const;

 private:
  std::filesystem::path gameFolder_;
  CheckResult result_;
  std::set<std::tuple<Severity, std::string, int, std::string, std::string>> said_;
};

// A map read line by line with the game's readers, as LoadMap reads it.
struct MapScan {
  bool opened = false;
  runtime::Text path;  // the path LoadMap opens, as "maps\grass.map"
  std::optional<runtime::RuntimeError> openFailure;
  std::array<runtime::Text, world::MapCellCount> cells{};
  int linesRead = 0;
  std::optional<runtime::DosPath> resolved;
};

struct CheckContext {
  CheckContext(const WorldLocation& where, std::filesystem::path sourceFolder)
      : location(where),
        sources(std::move(sourceFolder)),
        session(where),
        sink(where.GameFolderPath()) {}

  WorldLocation location;
  std::filesystem::path sources;
  ToolSession session;
  DiagnosticSink sink;

  // Text files whose line ends are broken: their contents are not looked into further, so that
  // each is told once, at its cause.
  std::set<std::string> brokenLineEnds;  // upper-case names as the game uses them
  // The order the tiles had: the world's kept tile order, else its own "tile.lst", read before
  // the check.
  std::vector<runtime::Text> lastTileList;
  bool hasLastTileList = false;
  bool tileOrderKept = false;              // whether lastTileList is the kept order
  std::vector<runtime::Single> flags;      // "boundary.lst" as read
  std::map<runtime::Text, MapScan> scans;  // by the name the map was asked for
  std::set<int> tilesDrawn;
  bool portalFileMissing = false;
  std::set<runtime::Text> portalsChecked;
};

// The bytes of a file of the game folder, read through the game's drive; nullopt when it cannot
// be opened or is larger than limit.
std::optional<std::string> ReadGameFile(CheckContext& context, const runtime::Text& name,
                                        std::size_t limit);

// Each check, in the order CheckWorld runs them.
bool CheckGameFolder(CheckContext& context);
void CheckHostNames(CheckContext& context);
void CheckLineEnds(CheckContext& context);
void CheckCatalogue(CheckContext& context);
void CheckPalette(CheckContext& context);
void CheckPictures(CheckContext& context);
void CheckMapsAndPortals(CheckContext& context);
void CheckUnreachedMaps(CheckContext& context);
void CheckUnusedTiles(CheckContext& context);
void CheckTileNumbers(CheckContext& context);

// Reads a map as LoadMap would (once per name), telling each problem of its lines.
const MapScan& ScanMap(CheckContext& context, const runtime::Text& name);
void CheckHeroStart(CheckContext& context);
void WalkMaps(CheckContext& context);
void CheckSprites(CheckContext& context);
// Draws a picture file as the game does; the failure it gives, if any.
std::optional<runtime::RuntimeError> TryDraw(CheckContext& context, runtime::Single x,
                                             runtime::Single y, runtime::Text file);

// Texts and hints for messages.
std::string Shown(const runtime::Text& text);
std::string OpenHint(runtime::ErrorNumber number);
std::string DrawHint(const runtime::RuntimeError& failure);
std::string Position(runtime::Single row, runtime::Single col);

}  // namespace wander::tools

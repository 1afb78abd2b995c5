// The check of a game folder: every problem the game would stop at, and what works but surprises.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors.hpp"

#include "tool_session.hpp"

namespace wander::tools {

enum class Severity {
  Error,    // the game stops with a failure report when it gets there
  Warning,  // the game goes on, but not as a world maker would expect
};

struct Diagnostic {
  Severity severity = Severity::Error;
  // The host path relative to the game folder, as the user sees it ("maps/grass.map", with the
  // host's letter case where the file exists); empty for the world as a whole.
  std::string file;
  int line = 0;      // 1-based, counting lines as the game's readers end them; 0 for none
  std::string item;  // the place where no line applies, as "number 37"; may be empty
  std::string message;
  std::optional<runtime::RuntimeError> failure;  // the failure the game would report
};

struct CheckResult {
  std::vector<Diagnostic> diagnostics;
  // What was checked: the maps reached from the start, the tiles listed, the portals read.
  int maps = 0;
  int tiles = 0;
  int portals = 0;

  bool HasErrors() const;
  int Count(Severity severity) const;
};

// Reads the game folder C:\GD\WANDER as the game would, from start-up through every map a
// portal can lead to from "grass", and lists every problem found. Writes nothing into the world:
// "tile.lst" is made in memory, and compared with the one the world holds from its last start
// (and with the manifest of the world's sources, when sources is not empty).
CheckResult CheckWorld(const WorldLocation& location, const std::filesystem::path& sources = {});

// One line per diagnostic, as "maps/grass.map:12: error: ... [File not found (53)]", then a
// summary line of what was checked: "7 maps, 55 tiles, 24 portals: no problems" on a clean
// world.
std::string FormatText(const CheckResult& result);

// The result as JSON, indented by two, without a line end: {"errors": n, "warnings": n, "maps": n,
// "tiles": n, "portals": n, "diagnostics": [{"severity", "file", "line", "item", "message",
// "error": {"number", "message", "report"}}]}; "line", "item" and "error" only where they apply.
std::string FormatJson(const CheckResult& result);

}  // namespace wander::tools

// The check of a game folder: every problem the game would stop at, and what works but surprises.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/errors.hpp"

#include "tool_session.hpp"

namespace wander::tools {

enum class Severity {
  Error,    // the game stops with a failure report when it gets there
  Warning,  // the game goes on, but not as a world maker would expect
};

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;  // as the game names it, as "maps\grass.map"; empty for the world as a whole
  int line = 0;      // 1-based, counting lines as the game's readers end them; 0 for none
  std::string item;  // the place where no line applies, as "number 37"; may be empty
  std::string message;
  std::optional<runtime::RuntimeError> failure;  // the failure the game would report
};

struct CheckResult {
  std::vector<Diagnostic> diagnostics;

  bool HasErrors() const;
  int Count(Severity severity) const;
};

// Reads the game folder C:\GD\WANDER of the drive C folder as the game would, from start-up
// through every map a portal can lead to from "grass", and lists every problem found. Writes
// nothing into the world: "tile.lst" is made in memory.
CheckResult CheckWorld(const WorldLocation& location);

// One line per diagnostic, as "maps\grass.map:12: error: ... [File not found (53)]", then a
// summary line.
std::string FormatText(const CheckResult& result);

// {"errors": n, "warnings": n, "diagnostics": [{"severity", "file", "line", "item", "message",
// "error": {"number", "message", "report"}}]}; "line", "item" and "error" only where they apply.
nlohmann::json ToJson(const CheckResult& result);

}  // namespace wander::tools

// What the preview shows: a map exactly as the game draws it, optionally with an overlay of the
// blocking cells and the portals, or, for a world that fails, the failure.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace wander::tools::preview {

struct PreviewView {
  std::string map = "grass";  // the map's name as a portal gives it
  int hour = 12;              // 0..23
  bool overlay = false;
};

struct PreviewFrame {
  platform::VideoMemory screen;
  bool failed = false;
  // For a failing world: the game's report line, then check's problems with file and line.
  std::vector<std::string> failure;
};

// The screen for the view of the world on the drive C folder: what "wander-tools render" draws
// for the map and hour, with the overlay on top when asked for (blocking cells framed in red,
// portals in yellow with their destinations, those just off the grid as bars on its edge); or
// the failure where the game would stop at start-up, at this map or at its portals.
PreviewFrame ComposeFrame(const std::filesystem::path& driveC, const PreviewView& view);

// The names of the maps of the world (maps\*.map), sorted; empty when there is no such folder.
std::vector<std::string> WorldMaps(const std::filesystem::path& driveC);

}  // namespace wander::tools::preview

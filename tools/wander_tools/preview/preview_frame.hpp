// What the preview shows: a map exactly as the game draws it, optionally with an overlay of the
// blocking cells and the portals, or, for a world that fails, the failure.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "tool_session.hpp"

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

// The screen for the view of the world: what "wander-tools render" draws
// for the map and hour, with the overlay on top when asked for (blocking cells framed in red,
// portals in yellow with their destinations, those just off the grid as bars on its edge); or
// the failure where the game would stop at start-up, at this map or at its portals.
PreviewFrame ComposeFrame(const WorldLocation& location, const PreviewView& view);

// A failure screen: the heading in grey, the first line in white, the others in light red.
PreviewFrame FailureFrame(const std::string& heading, std::vector<std::string> lines);

// The names of the maps of the world (maps\*.map), sorted; empty when there is no such folder.
std::vector<std::string> WorldMaps(const WorldLocation& location);

}  // namespace wander::tools::preview

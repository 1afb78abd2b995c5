// Packing a world into a world file: every file of its game folder as it is, world.json with
// its tile order and hash, and a cover picture.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/common/world_info.hpp"
#include "check/check.hpp"
#include "tool_session.hpp"

namespace wander::tools {

struct PackRequest {
  WorldLocation world;
  std::filesystem::path output;
  // name, author, licence, worldVersion and description; tileOrder and hash are the pack's.
  app::WorldInfo info;
  bool strict = false;  // refuse a world with errors
  bool stored = false;  // every file stored as it is, none deflated
};

struct PackReport {
  std::string error;  // empty when the file was written
  CheckResult check;  // the world's problems, carried into the file as they are
  std::vector<std::string> notes;
  int files = 0;  // game files packed
  std::string hash;
};

// Packs the world's game folder into request.output, written whole: each world file (IsWorldFile)
// with its time, world.json, and cover.png, the start map at noon as the game shows it (none,
// with a note, when the game cannot draw it). Refused: a game folder that holds a world.json or
// cover.png at its root, a world above the limits a world file may hold, and with strict a world
// that check finds errors in.
PackReport PackWorld(const PackRequest& request);

}  // namespace wander::tools

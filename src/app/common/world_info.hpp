// world.json, what a world file says of its world: who made it, its tile order and its hash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace wander::app {

// The name of the file at the root of a world file, beside the game folder's files.
constexpr const char* WorldInfoName = "world.json";
constexpr const char* CoverName = "cover.png";

struct WorldInfo {
  std::string name;
  std::string author;
  std::string licence;
  std::string worldVersion;
  std::string description;  // one line
  // The tile file names as the game lists them ("GRASS.GRH"), oldest first.
  std::vector<std::string> tileOrder;
  // The WorldHash of the game files.
  std::string hash;
};

// The text of world.json: {"format": "wander-world", "version": 1, ...}, indented, with a final
// line end.
std::string WorldInfoJson(const WorldInfo& info);

// world.json read back; the problem when it is no JSON object, names another format or a later
// version, or holds a field of the wrong type. Fields missing are empty.
platform::Result<WorldInfo> ParseWorldInfo(std::string_view json);

}  // namespace wander::app

// The files that make an exported project one world in Tiled's project and world views.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "tiled_project.hpp"

namespace wander::tools::tiled {

// The place of each map on a grid of whole maps (column, row; grass at 0, 0): a map found
// through a portal just off an edge stands beside that edge of the map it was found from
// when that place is free, any other in the nearest free place.
std::map<std::string, std::pair<int, int>> WorldSlots(const WorldEntries& world);

// The world file (JSON): every map file of maps/ at its place, in pixels.
std::string WorldFileBytes(const WorldEntries& world);

// The project file (JSON): the project folder and the portal's object type.
std::string ProjectFileBytes();

// The object types file (XML): the type portal with its properties destination and option.
std::string ObjectTypesBytes();

}  // namespace wander::tools::tiled

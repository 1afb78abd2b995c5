// Map files: 240 tile numbers, one per line, read into mapCells and drawn cell by cell.
#pragma once

#include "world/game.hpp"

namespace wander::world {

// The channel LoadMap reads map files on.
constexpr int MapChannel = 4;

// The path LoadMap opens for a map name: "maps\" + name, with ".map" added when the name holds
// no dot anywhere.
Text MapPath(const Text& name);

// Loads the map of the given name and draws it. An empty name changes nothing. Otherwise
// currentMap becomes the name, and the caller's variable becomes the path that was opened:
// "maps\" + name, with ".map" added when the name holds no dot.
void LoadMap(GameContext& game, Text& name);

}  // namespace wander::world

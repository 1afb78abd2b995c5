// The walk of a built world: every place the hero can reach from the start, stepped with the
// game's own start-up, movement and portal code.
#pragma once

#include <string>
#include <vector>

#include "tool_session.hpp"
#include "world_source.hpp"

namespace wander::tools {

struct WalkOutcome {
  // "file:line: what" each; a world with errors must not be written.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::string tileList;  // the "tile.lst" the game's own listing wrote for the built folder
  int positions = 0;     // places of the hero the walk stepped from
  int maps = 0;          // maps it reached
};

// Starts the game on the built folder and steps every arrow from every place the hero can reach.
// Errors: the start-up fails, the start cell blocks, a step fails, a step leaves the hero on a
// blocking cell, a map of the sources is never reached. Warnings: a portal of the sources that no
// step onto it was found for.
WalkOutcome WalkBuiltWorld(const WorldLocation& built, const WorldSource& world);

}  // namespace wander::tools

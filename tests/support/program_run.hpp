// Runs the game as a program of its own, for replaying the tests against another build of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "support/game_run.hpp"

namespace wander::testing {

// When WANDER_GAME_COMMAND names a command (words separated by blanks, as "node
// --no-experimental-fetch build-web/wander-node.js"), runs it with the native headless options
// on driveC and reads the run back from its state file, screenshot and output. Of the game
// state only what the state file holds is filled (end, hero, map, tile count, passes, palette);
// the tables stay empty. nullopt when the variable is not set.
std::optional<GameRun> RunGameProgram(const std::filesystem::path& driveC, std::string_view keys,
                                      std::string_view clock);

}  // namespace wander::testing

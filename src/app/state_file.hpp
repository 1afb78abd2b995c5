// The state file: the end of a run and the game state, as JSON for tests and scripts.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.hpp"
#include "session/session.hpp"
#include "world/game.hpp"

namespace wander::app {

using session::SessionEnd;
using session::SessionResult;

// The JSON object of the end of a run: end, error, mode, the hero, currentMap, tileCount,
// passes and the 768 palette components.
std::string StateJson(const world::GameContext& game, const SessionResult& result);

// Writes StateJson to a file whole (the old file stays as it was when the write fails); the
// problem names the file and the host's reason when the host refuses.
platform::Result<void> WriteStateFile(const std::filesystem::path& file,
                                      const world::GameContext& game, const SessionResult& result);

}  // namespace wander::app

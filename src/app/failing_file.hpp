// The line that points a player or a world maker at the file a failure was about.
#pragma once

#include <string>

#include "platform/host/host_platform.hpp"
#include "session/session.hpp"
#include "world/game.hpp"

namespace wander::app {

// For a run that failed opening or reading a file: the words of one line for standard error
// naming the file by its DOS name and its host path, and the world check that lists every
// problem of the world at once; checkHint is how to run it on this world. Empty for other ends.
std::string FailingFileLine(world::GameContext& game, const session::SessionResult& result,
                            const std::string& checkHint);

// How to run the world check on the world of host: "wander-tools check --drive-c DIR" (or
// --game-dir), the folder quoted for a shell when it needs to be.
std::string CheckCommand(const platform::HostOptions& host);

}  // namespace wander::app

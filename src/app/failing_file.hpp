// The line that points a player or a world maker at the file a failure was about.
#pragma once

#include <string>

#include "platform/host/host_platform.hpp"
#include "session/session.hpp"
#include "world/game.hpp"

namespace wander::app {

// For a run that failed opening or reading a file: the words of one line for standard error
// naming the file by its DOS name and its host path, and the world check that lists every
// problem of the world at once; checkHint is how to run it on this world. A name the rules
// refused is named as it was handed on instead, with the portal record it came from (section
// and line of the portal file). Empty for other ends.
std::string FailingFileLine(world::GameContext& game, const session::SessionResult& result,
                            const std::string& checkHint);

// For a run that failed: one line naming those of the file in question, "portal.dat",
// "colors.pal" and "boundary.lst" whose lines end with LF alone, and the check that finds them.
// Empty when none does, or for a run that did not fail.
std::string LineEndHint(world::GameContext& game, const session::SessionResult& result,
                        const std::string& checkHint);

// Before a run: one warning line when "boundary.lst" or "portal.dat" of the game folder on files
// has lines ended by LF alone; empty otherwise. The game reads them all the same.
std::string StartUpLineEndWarning(platform::DriveFiles& files, const std::string& checkHint);

// How to run the world check on the world of host: "wander-tools check --drive-c DIR" (or
// --game-dir), the folder quoted for a shell when it needs to be.
std::string CheckCommand(const platform::HostOptions& host);

// The same for another command of the tools: "wander-tools COMMAND --drive-c DIR".
std::string ToolCommand(const platform::HostOptions& host, const std::string& command);

}  // namespace wander::app

// The files a run writes at its end: the screenshot and the state file.
#pragma once

#include <string>

#include "app/state_file.hpp"
#include "session/session.hpp"
#include "world/game.hpp"

namespace wander::app {

struct RunOutputs {
  std::string screenshot;  // empty: none
  std::string stateFile;   // empty: none
};

// Writes the screenshot (when the run set the graphics mode) and the state file, each whole.
// Returns false when any could not be written, each failure told on standard error with the
// path and the reason.
bool WriteRunOutputs(const RunOutputs& outputs, const world::GameContext& game,
                     const SessionResult& result);

// Ends the process at once for a display that went away in the middle of a run: one line on
// standard error, the outputs written from the game as it stands (with the pending failure, if
// the run had failed and was showing its report), and the exit status the failure's number, or
// else DisplayLostStatus of the window backend. Never returns.
[[noreturn]] void EndForLostDisplay(const RunOutputs& outputs, const world::GameContext& game,
                                    const std::optional<runtime::RuntimeError>& pending);

}  // namespace wander::app

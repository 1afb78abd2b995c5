// One run of the game from start-up to its end, with the end caught and reported.
#pragma once

#include <optional>

#include "runtime/errors.hpp"
#include "world/game.hpp"

namespace wander::session {

enum class SessionEnd {
  Esc,    // the player pressed Esc
  Input,  // the input ran out: redirected input, the key script, the window closed
  Error,  // a failure ended the run through the report
};

struct SessionResult {
  SessionEnd end = SessionEnd::Esc;
  std::optional<runtime::RuntimeError> error;
  bool graphicsModeWasSet = false;
  int exitStatus = 0;  // 0 for a normal end, the error number after a failure
};

// Runs the game to its end: the report written for a failure (with its prompt where that
// applies), every file closed. The display is left in graphics mode, so that the caller can take
// a screenshot; LeaveDisplay returns it to how it was found.
// pending, if given, holds the failure while its report is shown (and waits for its key).
SessionResult RunSession(world::GameContext& game,
                         std::optional<runtime::RuntimeError>* pending = nullptr);

// Returns the display to how it was found, if the run set the graphics mode.
void LeaveDisplay(world::GameContext& game);

}  // namespace wander::session

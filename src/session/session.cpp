// One run of the game from start-up to its end.
#include "session/session.hpp"

#include <new>

#include "game/game_main.hpp"
#include "runtime/termination.hpp"

namespace wander::session {

namespace {

SessionResult Failed(world::GameContext& game, const runtime::RuntimeError& error,
                     std::optional<runtime::RuntimeError>* pending) {
  if (pending != nullptr) {
    *pending = error;
  }
  SessionResult result;
  result.end = SessionEnd::Error;
  result.error = error;
  result.exitStatus = runtime::FatalError(game.machine, error);
  return result;
}

}  // namespace

SessionResult RunSession(world::GameContext& game, std::optional<runtime::RuntimeError>* pending) {
  SessionResult result;
  try {
    game::GameMain(game);
  } catch (const runtime::ProgramEnd& end) {
    game.machine.channels.CloseAll();
    result.end = end.reason == runtime::EndReason::Esc ? SessionEnd::Esc : SessionEnd::Input;
  } catch (const runtime::RuntimeError& error) {
    result = Failed(game, error, pending);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the picture buffer (a host that cannot hold a table, say): the
    // same report as when the buffer cannot be made.
    result =
        Failed(game,
               runtime::RuntimeError(runtime::ErrorNumber::OutOfMemory, runtime::CurrentRoutine(),
                                     runtime::Operation::MakePictureBuffer),
               pending);
  }
  result.graphicsModeWasSet = game.screen.InGraphicsMode();
  return result;
}

void LeaveDisplay(world::GameContext& game) {
  if (game.screen.InGraphicsMode()) {
    game.machine.platform.LeaveGraphicsMode();
  }
}

}  // namespace wander::session

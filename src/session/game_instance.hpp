// One game on one platform, assembled in the order its parts need each other, and run.
#pragma once

#include <memory>

#include "graphics/screen.hpp"
#include "graphics/text_console.hpp"
#include "platform/platform.hpp"
#include "runtime/machine.hpp"
#include "session/session.hpp"
#include "world/game.hpp"

namespace wander::session {

// The machine bound to the platform, the screen, the text console that draws the console's
// text on the screen, and the game on both: made in that order and torn down in reverse. The
// platform must outlive the instance.
class GameInstance {
 public:
  explicit GameInstance(platform::Platform& platform);
  ~GameInstance();
  GameInstance(const GameInstance&) = delete;
  GameInstance& operator=(const GameInstance&) = delete;

  // Runs the game from start-up to its end, as RunSession does (pending as there). The display
  // is left in the graphics mode, so that the caller can take a screenshot; LeaveDisplay (or the
  // destructor) returns it to how it was found.
  SessionResult Run(std::optional<runtime::RuntimeError>* pending = nullptr);
  void LeaveDisplay();

  world::GameContext& Game() { return *game_; }
  const world::GameContext& Game() const { return *game_; }
  world::GameState& State() { return game_->state; }
  runtime::Machine& Machine() { return machine_; }
  graphics::Screen& Screen() { return screen_; }

 private:
  runtime::Machine machine_;
  graphics::Screen screen_;
  graphics::TextConsole textConsole_;
  // The game's tables are large; they live on the heap.
  std::unique_ptr<world::GameContext> game_;
  bool displayLeft_ = false;
};

}  // namespace wander::session

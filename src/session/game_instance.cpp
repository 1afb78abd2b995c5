// One game on one platform.
#include "session/game_instance.hpp"

namespace wander::session {

GameInstance::GameInstance(platform::Platform& platform)
    : machine_(platform),
      textConsole_(screen_),
      game_(std::make_unique<world::GameContext>(machine_, screen_)) {
  machine_.console.AttachScreen(&textConsole_);
}

GameInstance::~GameInstance() {
  LeaveDisplay();
  // The console must let go of textConsole_ here, because that member is destroyed before
  // machine_.
  machine_.console.AttachScreen(nullptr);
}

SessionResult GameInstance::Run(std::optional<runtime::RuntimeError>* pending) {
  return RunSession(*game_, pending);
}

void GameInstance::LeaveDisplay() {
  // The flag lets the destructor call this again after the caller has, without leaving graphics
  // mode twice.
  if (!displayLeft_) {
    session::LeaveDisplay(*game_);
    displayLeft_ = true;
  }
}

}  // namespace wander::session

// Game controllers: hot-plugged, read by hand, their directions turned into repeating arrows.
#include "platform/sdl/sdl_pad.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace wander::platform::sdl {

namespace {

// The stick counts as pushed beyond half its travel and as let go below a third, so that a
// stick held near the edge does not chatter.
constexpr int StickPushed = 16384;
constexpr int StickLetGo = 10923;

// While a pad is open its state is read this often: within a frame of 60 Hz, so a press shows
// in the next frame, at a fifth of the CPU that the library's own reading every millisecond costs.
constexpr int PadPollMs = 16;
// Without a pad, a look for one plugged in.
constexpr int HotPlugPollMs = 1000;

Keystroke ArrowOf(int direction) {
  // Up, Down, Left, Right as the number pad gives them.
  constexpr std::uint8_t ScanCodes[] = {0, 72, 80, 75, 77};
  return Keystroke{0, ScanCodes[direction]};
}

bool Due(std::uint32_t nowMs, std::uint32_t atMs) {
  return static_cast<std::int32_t>(nowMs - atMs) >= 0;
}

}  // namespace

void Gamepads::Start() {
  if (started_) {
    return;
  }
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Gamepads::Stop() {
  for (auto& [id, controller] : open_) {
    SDL_GameControllerClose(controller);
  }
  open_.clear();
  held_ = Direction::None;
  stick_ = Direction::None;
  if (started_) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
  }
}

void Gamepads::Update() {
  if (started_) {
    SDL_GameControllerUpdate();
  }
}

std::optional<Keystroke> Gamepads::Press(Direction direction, std::uint32_t nowMs) {
  held_ = direction;
  nextRepeatMs_ = nowMs + PadRepeatDelayMs;
  return ArrowOf(static_cast<int>(direction));
}

void Gamepads::Release(Direction direction) {
  if (held_ == direction) {
    held_ = Direction::None;
  }
}

std::optional<Keystroke> Gamepads::StickMoved(std::uint32_t nowMs) {
  int x = stickX_;
  int y = stickY_;
  int reach = std::max(std::abs(x), std::abs(y));
  Direction now = stick_;
  if (stick_ == Direction::None ? reach >= StickPushed : reach < StickLetGo) {
    now = Direction::None;
    if (reach >= StickPushed) {
      if (std::abs(x) > std::abs(y)) {
        now = x < 0 ? Direction::Left : Direction::Right;
      } else {
        now = y < 0 ? Direction::Up : Direction::Down;
      }
    }
  }
  if (now == stick_) {
    return std::nullopt;
  }
  Release(stick_);
  stick_ = now;
  if (now == Direction::None) {
    return std::nullopt;
  }
  return Press(now, nowMs);
}

std::optional<Keystroke> Gamepads::Handle(const SDL_Event& event, std::uint32_t nowMs) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller != nullptr) {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (open_.contains(id)) {
          SDL_GameControllerClose(controller);  // Announced twice: once is enough.
        } else {
          open_[id] = controller;
        }
      }
      return std::nullopt;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto found = open_.find(event.cdevice.which);
      if (found != open_.end()) {
        SDL_GameControllerClose(found->second);
        open_.erase(found);
        held_ = Direction::None;
        stick_ = Direction::None;
      }
      return std::nullopt;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      Direction direction = Direction::None;
      switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: direction = Direction::Up; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: direction = Direction::Down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: direction = Direction::Left; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: direction = Direction::Right; break;
        default: break;
      }
      if (direction != Direction::None) {
        if (down) {
          return Press(direction, nowMs);
        }
        Release(direction);
        return std::nullopt;
      }
      if (down && event.cbutton.button == escButton_) {
        return Keystroke{27, 1};
      }
      return std::nullopt;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        stickX_ = event.caxis.value;
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        stickY_ = event.caxis.value;
      } else {
        return std::nullopt;
      }
      return StickMoved(nowMs);
    default:
      return std::nullopt;
  }
}

std::optional<Keystroke> Gamepads::TakeRepeat(std::uint32_t nowMs) {
  if (held_ == Direction::None || !Due(nowMs, nextRepeatMs_)) {
    return std::nullopt;
  }
  nextRepeatMs_ = nowMs + PadRepeatIntervalMs;
  return ArrowOf(static_cast<int>(held_));
}

int Gamepads::WaitTimeoutMs(std::uint32_t nowMs) const {
  if (!started_) {
    return -1;
  }
  int timeout = open_.empty() ? HotPlugPollMs : PadPollMs;
  if (held_ != Direction::None) {
    int untilRepeat =
        Due(nowMs, nextRepeatMs_) ? 0 : static_cast<int>(nextRepeatMs_ - nowMs);
    timeout = std::min(timeout, untilRepeat);
  }
  return timeout;
}

}  // namespace wander::platform::sdl

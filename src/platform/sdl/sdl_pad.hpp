// Game controllers as a second keyboard: the d-pad and the left stick as the arrows, one button
// as Esc.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/platform.hpp"

union SDL_Event;
struct _SDL_GameController;

namespace wander::platform::sdl {

// How a held direction repeats, as a held key does.
constexpr std::uint32_t PadRepeatDelayMs = 500;
constexpr std::uint32_t PadRepeatIntervalMs = 40;

class Gamepads {
 public:
  // escButton: the window library's number of the button that gives Esc.
  explicit Gamepads(int escButton) : escButton_(escButton) {}
  ~Gamepads() { Stop(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts the controller subsystem; pads plugged in now or later then arrive as events. A host
  // without one plays on without pads.
  void Start();
  void Stop();
  bool AnyOpen() const { return !open_.empty(); }

  // The library leaves the pads alone while the game sleeps on the window's events (it would
  // otherwise wake every millisecond while a pad is open): this reads them and finds pads
  // plugged in or out, queueing their events.
  void Update();

  // Opens and closes pads as they come and go; returns the keystroke a press gives.
  std::optional<Keystroke> Handle(const SDL_Event& event, std::uint32_t nowMs);
  // The repeat of the held direction if one is due at nowMs.
  std::optional<Keystroke> TakeRepeat(std::uint32_t nowMs);
  // How long the wait for a key may sleep before the pads need another look: until the next
  // repeat, a few milliseconds while a pad is open, else about a second for a pad plugged in.
  int WaitTimeoutMs(std::uint32_t nowMs) const;

 private:
  enum class Direction { None, Up, Down, Left, Right };
  std::optional<Keystroke> Press(Direction direction, std::uint32_t nowMs);
  void Release(Direction direction);
  std::optional<Keystroke> StickMoved(std::uint32_t nowMs);

  int escButton_ = 0;
  bool started_ = false;
  std::map<std::int32_t, _SDL_GameController*> open_;  // by the joystick's instance id
  Direction held_ = Direction::None;
  std::uint32_t nextRepeatMs_ = 0;
  int stickX_ = 0;
  int stickY_ = 0;
  Direction stick_ = Direction::None;
};

}  // namespace wander::platform::sdl

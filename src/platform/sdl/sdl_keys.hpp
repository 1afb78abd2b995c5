// Physical keys of the window turned into the keystrokes of the PC keyboard services.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.hpp"

namespace wander::platform::sdl {

// The shift states that decide which keystroke a key gives.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
};

// The shift states of a window key event; sdlModifiers: the event's modifier bits as the
// window library gives them (left and right keys alike).
KeyModifiers ModifiersFromSdl(std::uint16_t sdlModifiers);

// The keystroke (character code and scan code) that the keyboard services of a PC with a US
// layout give for a key pressed with these shift states; nullopt for keys that give none
// (shift keys, locks, combinations the services ignore). sdlScancode: the window library's
// physical key number.
std::optional<Keystroke> TranslateKey(int sdlScancode, KeyModifiers modifiers);

// Keys the host keeps for itself; the game never sees them.
enum class HostKey {
  None,
  ToggleFullscreen,  // Alt+Enter
  Screenshot,        // Print Screen, with any shift state
};

// Which host key, if any, a key press is.
HostKey HostKeyOf(int sdlScancode, KeyModifiers modifiers);

}  // namespace wander::platform::sdl

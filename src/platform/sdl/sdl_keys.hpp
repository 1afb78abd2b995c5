// Physical keys of the window turned into the keystrokes of the PC keyboard services.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard/pc_keyboard.hpp"
#include "platform/platform.hpp"

namespace wander::platform::sdl {

using platform::KeyModifiers;
using platform::ReservedKey;

// The shift states of a window key event; sdlModifiers: the event's modifier bits as the
// window library gives them (left and right keys alike).
KeyModifiers ModifiersFromSdl(std::uint16_t sdlModifiers);

// The keystroke that the keyboard services of a PC with a US layout give for a key pressed with
// these shift states; nullopt for keys that give none. sdlScancode: the window library's
// physical key number.
std::optional<Keystroke> TranslateKey(int sdlScancode, KeyModifiers modifiers);

// Which host key, if any, a key press is.
ReservedKey ReservedKeyOf(int sdlScancode, KeyModifiers modifiers);

}  // namespace wander::platform::sdl

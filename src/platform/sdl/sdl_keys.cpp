// The window library's keys and shift states handed to the PC keyboard tables.
#include "platform/sdl/sdl_keys.hpp"

#include <SDL.h>

namespace wander::platform::sdl {

// The window library numbers physical keys by their USB usage, which the tables use.
static_assert(SDL_SCANCODE_A == UsbKey::A && SDL_SCANCODE_Z == UsbKey::Z);
static_assert(SDL_SCANCODE_1 == UsbKey::Digit1 && SDL_SCANCODE_0 == UsbKey::Digit0);
static_assert(SDL_SCANCODE_RETURN == UsbKey::Return && SDL_SCANCODE_SLASH == UsbKey::Slash);
static_assert(SDL_SCANCODE_F1 == UsbKey::F1 && SDL_SCANCODE_F12 == UsbKey::F12);
static_assert(SDL_SCANCODE_PRINTSCREEN == UsbKey::PrintScreen && SDL_SCANCODE_UP == UsbKey::Up);
static_assert(SDL_SCANCODE_KP_DIVIDE == UsbKey::PadDivide &&
              SDL_SCANCODE_KP_PERIOD == UsbKey::PadPeriod);

KeyModifiers ModifiersFromSdl(std::uint16_t sdlModifiers) {
  KeyModifiers modifiers;
  modifiers.shift = (sdlModifiers & KMOD_SHIFT) != 0;
  modifiers.ctrl = (sdlModifiers & KMOD_CTRL) != 0;
  modifiers.alt = (sdlModifiers & KMOD_ALT) != 0;
  modifiers.capsLock = (sdlModifiers & KMOD_CAPS) != 0;
  modifiers.numLock = (sdlModifiers & KMOD_NUM) != 0;
  return modifiers;
}

std::optional<Keystroke> TranslateKey(int sdlScancode, KeyModifiers modifiers) {
  return TranslatePcKey(sdlScancode, modifiers);
}

ReservedKey ReservedKeyOf(int sdlScancode, KeyModifiers modifiers) {
  return platform::ReservedKeyOf(sdlScancode, modifiers);
}

}  // namespace wander::platform::sdl

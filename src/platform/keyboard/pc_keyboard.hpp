// Physical keys, by their USB usage number, turned into the keystrokes of the PC keyboard services.
#pragma once

#include <optional>

#include "platform/platform.hpp"

namespace wander::platform {

// The USB keyboard usage numbers (usage page 7) of the keys the tables know. Window libraries
// and browsers both name physical keys by these numbers or by names that map one to one.
namespace UsbKey {
constexpr int Unknown = 0;
constexpr int A = 4;  // A to Z follow in order, up to 29
constexpr int Z = 29;
constexpr int Digit1 = 30;  // 1 to 9 follow in order, then 0
constexpr int Digit2 = 31;
constexpr int Digit3 = 32;
constexpr int Digit4 = 33;
constexpr int Digit5 = 34;
constexpr int Digit6 = 35;
constexpr int Digit7 = 36;
constexpr int Digit8 = 37;
constexpr int Digit9 = 38;
constexpr int Digit0 = 39;
constexpr int Return = 40;
constexpr int Escape = 41;
constexpr int Backspace = 42;
constexpr int Tab = 43;
constexpr int Space = 44;
constexpr int Minus = 45;
constexpr int Equals = 46;
constexpr int LeftBracket = 47;
constexpr int RightBracket = 48;
constexpr int Backslash = 49;
constexpr int Semicolon = 51;
constexpr int Apostrophe = 52;
constexpr int Grave = 53;
constexpr int Comma = 54;
constexpr int Period = 55;
constexpr int Slash = 56;
constexpr int F1 = 58;  // F1 to F12 follow in order
constexpr int F2 = 59;
constexpr int F3 = 60;
constexpr int F4 = 61;
constexpr int F5 = 62;
constexpr int F6 = 63;
constexpr int F7 = 64;
constexpr int F8 = 65;
constexpr int F9 = 66;
constexpr int F10 = 67;
constexpr int F11 = 68;
constexpr int F12 = 69;
constexpr int PrintScreen = 70;
constexpr int Insert = 73;
constexpr int Home = 74;
constexpr int PageUp = 75;
constexpr int Delete = 76;
constexpr int End = 77;
constexpr int PageDown = 78;
constexpr int Right = 79;
constexpr int Left = 80;
constexpr int Down = 81;
constexpr int Up = 82;
constexpr int PadDivide = 84;
constexpr int PadMultiply = 85;
constexpr int PadMinus = 86;
constexpr int PadPlus = 87;
constexpr int PadEnter = 88;
constexpr int Pad1 = 89;  // 1 to 9 follow in order, then 0
constexpr int Pad2 = 90;
constexpr int Pad3 = 91;
constexpr int Pad4 = 92;
constexpr int Pad5 = 93;
constexpr int Pad6 = 94;
constexpr int Pad7 = 95;
constexpr int Pad8 = 96;
constexpr int Pad9 = 97;
constexpr int Pad0 = 98;
constexpr int PadPeriod = 99;
}  // namespace UsbKey

// The shift states that decide which keystroke a key gives.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
};

// The keystroke (character code and scan code) that the keyboard services of a PC with a US
// layout give for a key pressed with these shift states; nullopt for keys that give none
// (shift keys, locks, combinations the services ignore). usbKey: the key's USB usage number.
std::optional<Keystroke> TranslatePcKey(int usbKey, KeyModifiers modifiers);

// Keys the host keeps for itself; the game never sees them.
enum class ReservedKey {
  None,
  ToggleFullscreen,  // Alt+Enter
  Screenshot,        // Print Screen, with any shift state
};

// Which host key, if any, a key press is.
ReservedKey ReservedKeyOf(int usbKey, KeyModifiers modifiers);

}  // namespace wander::platform

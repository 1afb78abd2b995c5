// Bindings from the keys of the host to the keys the game reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::platform {

// One host key bound to a game key: whatever the shift state, pressing it gives keystroke and
// nothing else. unbound: the host key gives its own keystroke again (a default taken back).
struct KeyBinding {
  int usbKey = 0;  // the physical key's USB usage number (KeyUsageNamed)
  Keystroke keystroke;
  bool unbound = false;
};

// The keystroke of a game key name as the game reads it: up, down, left, right (the arrows, as
// the number pad gives them), esc; nullopt for any other name.
std::optional<Keystroke> GameKeyNamed(const std::string& name);

// The bindings in force: the arrow keys, the number pad's 8, 2, 4 and 6 and Esc to the game's
// arrows and Esc, then the entries, each "HOSTKEY=GAMEKEY" (a host key name of KeyUsageNamed,
// such as "W", "Keypad 8", "Right", in any letter case; a game key name, or "none" to take a
// binding back). A later binding of the same host key replaces an earlier one. The problem
// names the first entry that names no key.
Result<std::vector<KeyBinding>> BindingsWith(const std::vector<std::string>& entries);

}  // namespace wander::platform

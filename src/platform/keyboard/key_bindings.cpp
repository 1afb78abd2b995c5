// Bindings from host keys to the game's keys, by the names of the host's keys.
#include "platform/keyboard/key_bindings.hpp"

#include <algorithm>
#include <cctype>

#include "platform/keyboard/key_usage_names.hpp"
#include "platform/keyboard/pc_keyboard.hpp"

namespace wander::platform {

namespace {

// Builds the list of key bindings from a built-in set and the player's "HOSTKEY=GAMEKEY" entries.
// The defaults go in first, then the entries in order, and a newer binding takes the place of an
// older one for the same host key. Host names are looked up among the USB usage names, game names
// in the small table here. The first bad entry ends the work with a problem, and no list is
// returned.
struct NamedGameKey {
  const char* name;
  Keystroke keystroke;
};

// The arrows as the original keys of the number pad give them, character code 0.
constexpr NamedGameKey GameKeys[] = {
    {"up", {0, 72}}, {"down", {0, 80}}, {"left", {0, 75}}, {"right", {0, 77}}, {"esc", {27, 1}},
};

struct DefaultBinding {
  int usbKey;
  const char* gameKey;
};

constexpr DefaultBinding Defaults[] = {
    {UsbKey::Up, "up"},       {UsbKey::Down, "down"},  {UsbKey::Left, "left"},
    {UsbKey::Right, "right"}, {UsbKey::Pad8, "up"},    {UsbKey::Pad2, "down"},
    {UsbKey::Pad4, "left"},   {UsbKey::Pad6, "right"}, {UsbKey::Escape, "esc"},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Removes before it adds, so the list holds at most one binding for this host key and the latest
// wins.
void Bind(std::vector<KeyBinding>& bindings, KeyBinding binding) {
  std::erase_if(bindings,
                [&](const KeyBinding& existing) { return existing.usbKey == binding.usbKey; });
  bindings.push_back(binding);
}

}  // namespace

std::optional<Keystroke> GameKeyNamed(const std::string& name) {
  std::string lower = Lower(TrimmedName(name));
  for (const NamedGameKey& key : GameKeys) {
    if (lower == key.name) {
      return key.keystroke;
    }
  }
  return std::nullopt;
}

Result<std::vector<KeyBinding>> BindingsWith(const std::vector<std::string>& entries) {
  std::vector<KeyBinding> bindings;
  for (const DefaultBinding& binding : Defaults) {
    // The optional is read unchecked, so each gameKey in Defaults must also be a name in GameKeys.
    bindings.push_back({binding.usbKey, *GameKeyNamed(binding.gameKey), false});
  }
  for (const std::string& entry : entries) {
    // The last equals sign divides the entry, as a host key's own name may contain one: "==up"
    // binds the key "=", and "Keypad ==up" binds "Keypad =".
    std::size_t equals = entry.rfind('=');
    if (equals == std::string::npos) {
      return Problem{"the binding \"" + entry + "\" is no HOSTKEY=GAMEKEY, such as W=up"};
    }
    std::string hostName = entry.substr(0, equals);
    std::string gameName = TrimmedName(entry.substr(equals + 1));
    auto usbKey = KeyUsageNamed(hostName);
    if (!usbKey) {
      return Problem{"the binding \"" + entry + "\" names no host key \"" + TrimmedName(hostName) +
                     "\" (names such as W, Keypad 8, Right, Space, F5)"};
    }
    // Tested before the lookup, since GameKeys has no "none". The unbound entry stays in the list
    // in place of the earlier binding.
    if (Lower(gameName) == "none") {
      Bind(bindings, {*usbKey, {}, true});
      continue;
    }
    auto keystroke = GameKeyNamed(gameName);
    if (!keystroke) {
      return Problem{"the binding \"" + entry + "\" names no game key \"" + gameName +
                     "\" (up, down, left, right, esc or none)"};
    }
    Bind(bindings, {*usbKey, *keystroke, false});
  }
  return bindings;
}

}  // namespace wander::platform

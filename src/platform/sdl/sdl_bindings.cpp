// Bindings from host keys to the game's keys, by the window library's names of the keys.
#include "platform/sdl/sdl_bindings.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace wander::platform::sdl {

namespace {

// Builds the list of key bindings from built-in defaults and the user's HOSTKEY=GAMEKEY entries.
// BindingsWith starts with the defaults, then takes the entries in order: HostKeyNamed resolves
// the left side through SDL, GameKeyNamed the right side through the GameKeys table, and Bind puts
// the result in place of what that host key had. The first entry that cannot be understood ends
// the work with a message and no bindings.
struct NamedGameKey {
  const char* name;
  Keystroke keystroke;
};

// The arrows as the original keys of the number pad give them, character code 0.
constexpr NamedGameKey GameKeys[] = {
    {"up", {0, 72}}, {"down", {0, 80}}, {"left", {0, 75}}, {"right", {0, 77}}, {"esc", {27, 1}},
};

// gameKey must be a name in GameKeys, in lower case, because BindingsWith uses the lookup's result
// without a test.
struct DefaultBinding {
  SDL_Scancode key;
  const char* gameKey;
};

constexpr DefaultBinding Defaults[] = {
    {SDL_SCANCODE_UP, "up"},     {SDL_SCANCODE_DOWN, "down"}, {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_RIGHT, "right"}, {SDL_SCANCODE_KP_8, "up"},   {SDL_SCANCODE_KP_2, "down"},
    {SDL_SCANCODE_KP_4, "left"}, {SDL_SCANCODE_KP_6, "right"}, {SDL_SCANCODE_ESCAPE, "esc"},
};

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return "";
  }
  std::size_t last = text.find_last_not_of(" \t");
  // For "  up " first is 2 and last is 3, so two characters are kept.
  return text.substr(first, last - first + 1);
}

// Keeps one binding per host key: the newcomer drops the earlier one, so of two entries for the
// same key the later wins.
void Bind(std::vector<KeyBinding>& bindings, KeyBinding binding) {
  std::erase_if(bindings, [&](const KeyBinding& existing) {
    return existing.sdlScancode == binding.sdlScancode;
  });
  bindings.push_back(binding);
}

}  // namespace

std::optional<Keystroke> GameKeyNamed(const std::string& name) {
  std::string lower = Lower(Trimmed(name));
  for (const NamedGameKey& key : GameKeys) {
    if (lower == key.name) {
      return key.keystroke;
    }
  }
  return std::nullopt;
}

std::optional<int> HostKeyNamed(const std::string& name) {
  // The table of names needs no initialised library.
  SDL_Scancode scancode = SDL_GetScancodeFromName(Trimmed(name).c_str());
  if (scancode == SDL_SCANCODE_UNKNOWN) {
    return std::nullopt;
  }
  return static_cast<int>(scancode);
}

std::optional<int> PadButtonNamed(const std::string& name) {
  SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(Lower(Trimmed(name)).c_str());
  if (button == SDL_CONTROLLER_BUTTON_INVALID) {
    return std::nullopt;
  }
  return static_cast<int>(button);
}

std::optional<std::vector<KeyBinding>> BindingsWith(const std::vector<std::string>& entries,
                                                    std::string& error) {
  std::vector<KeyBinding> bindings;
  for (const DefaultBinding& binding : Defaults) {
    bindings.push_back({binding.key, *GameKeyNamed(binding.gameKey), false});
  }
  for (const std::string& entry : entries) {
    // Splits at the last equals sign so that the equals key itself can be bound: "==up" gives the
    // host key "=" and the game key "up".
    std::size_t equals = entry.rfind('=');
    if (equals == std::string::npos) {
      error = "the binding \"" + entry + "\" is no HOSTKEY=GAMEKEY, such as W=up";
      return std::nullopt;
    }
    std::string hostName = entry.substr(0, equals);
    std::string gameName = Trimmed(entry.substr(equals + 1));
    auto scancode = HostKeyNamed(hostName);
    if (!scancode) {
      error = "the binding \"" + entry + "\" names no host key \"" + Trimmed(hostName) +
              "\" (names such as W, Keypad 8, Right, Space, F5)";
      return std::nullopt;
    }
    if (Lower(gameName) == "none") {
      // "Up=none" does not just remove the default: it leaves a binding for that key with an empty
      // keystroke and the last field true.
      Bind(bindings, {*scancode, {}, true});
      continue;
    }
    auto keystroke = GameKeyNamed(gameName);
    if (!keystroke) {
      error = "the binding \"" + entry + "\" names no game key \"" + gameName +
              "\" (up, down, left, right, esc or none)";
      return std::nullopt;
    }
    Bind(bindings, {*scancode, *keystroke, false});
  }
  return bindings;
}

}  // namespace wander::platform::sdl

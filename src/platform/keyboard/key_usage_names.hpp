// The names of the host's keys and of game controller buttons, as players write them in settings.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace wander::platform {

// A name and the number it stands for.
struct NamedNumber {
  const char* name;
  int number;
};

// The physical key named, in any letter case, with blanks around it ignored ("W", "Keypad 8",
// "Right", "Left Shift", "F12"): its USB usage number, which is also the window library's number
// for it; nullopt if no key has the name. The names are those the window library gives its keys.
std::optional<int> KeyUsageNamed(const std::string& name);

// The game controller button named, in any letter case ("a", "b", "x", "y", "back", "start",
// "leftshoulder", "dpup", ...): its number as the window library counts buttons (a is 0, back
// is 4); nullopt if no button has the name.
std::optional<int> PadButtonNamed(const std::string& name);

// The name as the lookups above take it: without the blanks and tabs around it.
std::string TrimmedName(const std::string& name);

// Every key name and every button name the lookups above know, each once, for checking them.
std::span<const NamedNumber> KeyUsageNames();
std::span<const NamedNumber> PadButtonNames();

}  // namespace wander::platform

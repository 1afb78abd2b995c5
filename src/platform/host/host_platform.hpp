// What the program's backends are made on: the host folder as drive C, the clock, the key script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace wander::platform {

struct HostOptions {
  std::filesystem::path driveRoot;      // the host folder that serves as drive C
  std::filesystem::path gameFolder;     // if set, drive C holds only GD\WANDER, this folder
  std::optional<TimeOfDay> fixedClock;  // the time the clock reports, if fixed
  std::vector<Keystroke> scriptedKeys;  // keystrokes delivered first, in order
  // When each scripted key is due, in milliseconds from the game's first wait for a key (a
  // recording's pace, which a window keeps); empty: at once.
  std::vector<std::uint32_t> scriptedKeyTimesMs;
  // The bytes standard input gives instead of the host's (a recording's), if set.
  std::optional<std::string> standardInputBytes;
};

}  // namespace wander::platform

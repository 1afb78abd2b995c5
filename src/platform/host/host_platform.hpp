// What the program's backends are made on: the host folder as drive C, the clock, the key script.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace wander::platform {

struct HostOptions {
  std::filesystem::path driveRoot;      // the host folder that serves as drive C
  std::filesystem::path gameFolder;     // if set, drive C holds only GD\WANDER, this folder
  std::optional<TimeOfDay> fixedClock;  // the time the clock reports, if fixed
  std::vector<Keystroke> scriptedKeys;  // keystrokes delivered first, in order
};

}  // namespace wander::platform

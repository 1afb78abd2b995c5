// The parts a window backend is made on in tests: drive C on a host folder, the output kept,
// standard input the console, the clock at noon.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/host/game_folder_drive.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/memory/memory_parts.hpp"
#include "platform/window/window_options.hpp"

namespace wander::testing {

struct WindowTestParts {
  explicit WindowTestParts(const std::filesystem::path& driveRoot)
      : drive(platform::MakeHostDrive(driveRoot, {})) {}

  // The parts, with keys delivered before the window's own; they must outlive the backend.
  platform::WindowParts With(std::vector<platform::Keystroke> scriptedKeys = {}) {
    return {*drive, output, input, clock, false, std::move(scriptedKeys)};
  }

  std::unique_ptr<platform::DriveFiles> drive;
  platform::CapturedOutput output;
  platform::MemoryInput input{true};
  platform::FixedClock clock;
};

}  // namespace wander::testing

// Machines for tests, made of the headless backend's parts: drive C in memory or on a host
// folder, the console's output captured, no keys, standard input redirected and empty.
#pragma once

#include <filesystem>

#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "platform/memory/memory_drive.hpp"
#include "platform/memory/memory_parts.hpp"
#include "runtime/machine.hpp"

namespace wander::testing {

// Drive C in memory; the display can be made to refuse the graphics mode. The clock reads
// midnight.
struct MemoryMachine {
  explicit MemoryMachine(bool offersGraphics = true)
      : platform(drive, output,
                 {.time = {}, .standardInput = &input, .offersGraphics = offersGraphics}) {}

  platform::MemoryDrive drive;
  platform::CapturedOutput output;
  platform::MemoryInput input{false};
  platform::HeadlessPlatform platform;
  runtime::Machine machine{platform};
};

// Drive C on a host folder, which need not exist yet. The clock reads noon.
struct FolderMachine {
  explicit FolderMachine(std::filesystem::path root)
      : drive(std::move(root)), platform(drive, output, {.standardInput = &input}) {}

  platform::HostDriveFiles drive;
  platform::CapturedOutput output;
  platform::MemoryInput input{false};
  platform::HeadlessPlatform platform;
  runtime::Machine machine{platform};
};

}  // namespace wander::testing

// The run-time services of one run of the game, bound to one platform.
#pragma once

#include "platform/platform.hpp"
#include "runtime/console.hpp"
#include "runtime/dos_drive.hpp"
#include "runtime/input_channels.hpp"

namespace wander::runtime {

struct Machine {
  explicit Machine(platform::Platform& host)
      : platform(host),
        drive(host.DriveC()),
        channels(drive),
        console(host),
        standardInputIsConsole(host.StandardInputIsConsole()),
        standardOutputIsConsole(host.StandardOutputIsConsole()) {}

  platform::Platform& platform;
  DosDrive drive;
  InputChannels channels;
  Console console;
  // Taken once when the run starts.
  bool standardInputIsConsole;
  bool standardOutputIsConsole;
};

}  // namespace wander::runtime

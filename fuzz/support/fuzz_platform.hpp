// A platform for the fuzz targets: drive C in memory, scripted keys, a fixed clock, no host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "runtime/machine.hpp"
#include "support/memory_drive.hpp"

namespace wander::fuzzing {

class FuzzPlatform final : public platform::Platform {
 public:
  std::optional<platform::Keystroke> TakeKeystroke() override {
    if (!KeysLeft()) {
      return std::nullopt;
    }
    return keys[nextKey_++];
  }
  bool WaitForKeystroke() override { return KeysLeft(); }
  void WaitForAnyKey() override { nextKey_ = keys.size(); }
  bool StandardInputIsConsole() override { return !inputRedirected; }
  bool StandardOutputIsConsole() override { return false; }
  std::optional<std::uint8_t> ReadStandardInput() override {
    if (nextInput_ == standardInput.size() || OverBudget()) {
      return std::nullopt;
    }
    return static_cast<std::uint8_t>(standardInput[nextInput_++]);
  }
  void WriteStandardOutput(std::string_view bytes) override { outputBytes += bytes.size(); }
  platform::TimeOfDay LocalTime() override { return clock; }
  bool EnterGraphicsMode(const platform::VideoMemory&) override { return true; }
  void LeaveGraphicsMode() override {}
  bool DisplayShowsConsole() override { return false; }
  platform::DriveFiles& DriveC() override { return drive; }

  MemoryDriveFiles drive;
  std::vector<platform::Keystroke> keys;
  bool inputRedirected = false;
  std::string standardInput;
  platform::TimeOfDay clock{12, 0, 0, 0};
  std::size_t outputBytes = 0;
  // Once the game has asked for this many opens, no further key comes and the run ends as at
  // the end of the input. One step through a chain of portals costs up to 57,600 opens; without
  // a budget a few such steps would run into the fuzzer's time limit.
  std::size_t openBudget = static_cast<std::size_t>(-1);

 private:
  bool OverBudget() const { return drive.Opens() >= openBudget; }
  bool KeysLeft() const { return nextKey_ < keys.size() && !OverBudget(); }

  std::size_t nextKey_ = 0;
  std::size_t nextInput_ = 0;
};

// The platform and the machine bound to it, in that order, so the machine never outlives it.
struct FuzzMachine {
  FuzzPlatform platform;
  runtime::Machine machine{platform};
};

// A fuzz target's verdict on something that must never happen: reported and aborted, so that
// the fuzzer keeps the input.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

}  // namespace wander::fuzzing

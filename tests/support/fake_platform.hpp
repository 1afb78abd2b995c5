// A platform for tests: drive C on a host folder, standard output captured, no keys, a fixed clock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/host_drive.hpp"
#include "platform/platform.hpp"

namespace wander::testing {

class FakePlatform final : public platform::Platform {
 public:
  // root: the host folder that serves as drive C; it need not exist yet.
  explicit FakePlatform(std::filesystem::path root) : drive_(std::move(root)) {}

  std::optional<platform::Keystroke> TakeKeystroke() override { return std::nullopt; }
  bool WaitForKeystroke() override { return false; }
  void WaitForAnyKey() override {}
  bool StandardInputIsConsole() override { return false; }
  bool StandardOutputIsConsole() override { return false; }
  std::optional<std::uint8_t> ReadStandardInput() override { return std::nullopt; }
  void WriteStandardOutput(std::string_view bytes) override { output.append(bytes); }
  platform::TimeOfDay LocalTime() override { return clock; }
  bool EnterGraphicsMode(const platform::VideoMemory&) override { return true; }
  void LeaveGraphicsMode() override {}
  bool DisplayShowsConsole() override { return false; }
  platform::DriveFiles& DriveC() override { return drive_; }

  // Everything written to standard output.
  std::string output;
  // The time LocalTime reports.
  platform::TimeOfDay clock{12, 0, 0, 0};

 private:
  platform::HostDriveFiles drive_;
};

}  // namespace wander::testing

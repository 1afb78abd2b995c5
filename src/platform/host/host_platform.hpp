// What every backend on this host shares: the standard streams, the clock, drive C, key scripts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include <memory>

#include "platform/host/host_drive.hpp"
#include "platform/platform.hpp"

namespace wander::platform {

struct HostOptions {
  std::filesystem::path driveRoot;      // the host folder that serves as drive C
  std::filesystem::path gameFolder;     // if set, drive C holds only GD\WANDER, this folder
  std::optional<TimeOfDay> fixedClock;  // the time the clock reports, if fixed
  std::vector<Keystroke> scriptedKeys;  // keystrokes delivered first, in order
};

class HostPlatform : public Platform {
 public:
  explicit HostPlatform(HostOptions options);

  bool StandardInputIsConsole() override;
  bool StandardOutputIsConsole() override;
  std::optional<std::uint8_t> ReadStandardInput() override;
  void WriteStandardOutput(std::string_view bytes) override;
  TimeOfDay LocalTime() override;
  DriveFiles& DriveC() override { return *drive_; }

 protected:
  // The next scripted keystroke, if any is left.
  std::optional<Keystroke> TakeScriptedKey();
  bool ScriptedKeysLeft() const { return nextScripted_ < scriptedKeys_.size(); }
  void DiscardScriptedKeys() { nextScripted_ = scriptedKeys_.size(); }

 private:
  std::unique_ptr<DriveFiles> drive_;
  std::optional<TimeOfDay> fixedClock_;
  std::vector<Keystroke> scriptedKeys_;
  std::size_t nextScripted_ = 0;
};

// Whether a file descriptor counts as the console: anything but a regular file or a pipe (a
// terminal, /dev/null, a socket, or a descriptor that is not open).
bool DescriptorIsConsole(int descriptor);

}  // namespace wander::platform

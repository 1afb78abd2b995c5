// What a backend with a window shares with the host: the standard streams, the clock, drive C,
// the key script.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/host/host_streams.hpp"
#include "platform/memory/memory_parts.hpp"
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

  bool StandardInputIsConsole() override { return input_.IsConsole(); }
  bool StandardOutputIsConsole() override { return HostStandardOutput::IsConsole(); }
  std::optional<std::uint8_t> ReadStandardInput() override { return input_.Read(); }
  void WriteStandardOutput(std::string_view bytes) override { output_.Write(bytes); }
  TimeOfDay LocalTime() override { return clock_.Now(); }
  DriveFiles& DriveC() override { return *drive_; }

 protected:
  // The next scripted keystroke, if any is left.
  std::optional<Keystroke> TakeScriptedKey() { return script_.Take(); }
  bool ScriptedKeysLeft() const { return script_.AnyLeft(); }
  void DiscardScriptedKeys() { script_.DiscardRest(); }

 private:
  std::unique_ptr<DriveFiles> drive_;
  HostClock clock_;
  ScriptedKeys script_;
  HostStandardInput input_;
  HostStandardOutput output_;
};

}  // namespace wander::platform

// Runs the game in-process while a test changes the world under it.
#include "support/fault_run.hpp"

#include <sys/resource.h>

#include <memory>
#include <span>
#include <stdexcept>

#include "graphics/text_console.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "platform/host/key_names.hpp"
#include "runtime/machine.hpp"

namespace wander::testing {

namespace {

std::string Joined(const platform::DosComponents& path) {
  std::string joined;
  for (const std::string& component : path) {
    joined += joined.empty() ? component : "\\" + component;
  }
  return joined;
}

class RefusedSource final : public platform::ByteSource {
 public:
  explicit RefusedSource(platform::ReadStatus status) : status_(status) {}
  platform::ReadResult Read(std::span<std::uint8_t>) override { return {0, status_}; }

 private:
  platform::ReadStatus status_;
};

class RefusingDrive final : public platform::DriveFiles {
 public:
  RefusingDrive(std::filesystem::path root, const DriveRefusals& refusals)
      : host_(std::move(root)), refusals_(refusals) {}

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override {
    platform::OpenOutcome outcome = host_.OpenForReading(path);
    auto refused = refusals_.reads.find(Joined(path));
    if (outcome.source != nullptr && refused != refusals_.reads.end()) {
      outcome.source = std::make_unique<RefusedSource>(refused->second);
    }
    return outcome;
  }
  std::optional<std::vector<platform::FolderEntry>> ListFolder(
      const platform::DosComponents& folder) override {
    return host_.ListFolder(folder);
  }
  bool WriteFile(const platform::DosComponents& path, std::string_view bytes) override {
    return !refusals_.writes && host_.WriteFile(path, bytes);
  }

 private:
  platform::HostDriveFiles host_;
  const DriveRefusals& refusals_;
};

// The headless backend with the script's moments and drive, its console captured and the
// keyboard always the console.
class FaultPlatform final : public platform::HeadlessPlatform {
 public:
  FaultPlatform(platform::HostOptions options, FaultScript& script, std::string& output)
      : HeadlessPlatform(options),
        drive_(options.driveRoot, script.refusals),
        script_(script),
        output_(output) {}

  std::optional<platform::Keystroke> TakeKeystroke() override {
    if (auto moment = script_.beforeKey.find(delivered_); moment != script_.beforeKey.end()) {
      moment->second(script_.refusals);
      script_.beforeKey.erase(moment);
    }
    std::optional<platform::Keystroke> key = HeadlessPlatform::TakeKeystroke();
    delivered_ += key ? 1 : 0;
    return key;
  }
  bool EnterGraphicsMode(const platform::VideoMemory& memory) override {
    if (script_.atGraphicsMode) {
      script_.atGraphicsMode(script_.refusals);
    }
    return HeadlessPlatform::EnterGraphicsMode(memory);
  }
  bool StandardInputIsConsole() override { return true; }
  void WriteStandardOutput(std::string_view bytes) override { output_ += bytes; }
  platform::DriveFiles& DriveC() override { return drive_; }

 private:
  RefusingDrive drive_;
  FaultScript& script_;
  std::string& output_;
  int delivered_ = 0;
};

}  // namespace

GameRun RunWithFaults(const std::filesystem::path& driveC, FaultScript script) {
  GameRun run;
  platform::HostOptions options;
  options.driveRoot = driveC;
  options.fixedClock = platform::TimeOfDay{12, 0, 0, 0};
  options.scriptedKeys = KeysOf(script.keys);
  FaultPlatform host(std::move(options), script, run.output);
  PlaySession(host, run);
  return run;
}

long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace wander::testing

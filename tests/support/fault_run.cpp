// Runs the game in-process while a test changes the world under it.
#include "support/fault_run.hpp"

#include <sys/resource.h>

#include <memory>
#include <span>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"

namespace wander::testing {

namespace {

// Builds the key for DriveRefusals::reads: the components GD, WANDER give "GD\WANDER", and the
// root, with no components, gives an empty text. The lookup is exact, so a test must spell its
// keys just as the components arrive.
std::string Joined(const platform::DosComponents& path) {
  std::string joined;
  for (const std::string& component : path) {
    joined += joined.empty() ? component : "\\" + component;
  }
  return joined;
}

// Stands in for an opened file: every read delivers 0 bytes and the same status.
class RefusedSource final : public platform::ByteSource {
 public:
  explicit RefusedSource(platform::ReadStatus status) : status_(status) {}
  platform::ReadResult Read(std::span<std::uint8_t>) override { return {0, status_}; }

 private:
  platform::ReadStatus status_;
};

class RefusingDrive final : public platform::DriveFiles {
 public:
  // The refusals are held by reference, so a change made in mid-run counts from the next call on.
  // They must outlive the drive.
  RefusingDrive(std::filesystem::path root, const DriveRefusals& refusals)
      : host_(std::move(root)), refusals_(refusals) {}

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override {
    platform::OpenOutcome outcome = host_.OpenForReading(path);
    auto refused = refusals_.reads.find(Joined(path));
    // The host is asked first, and only a file that did open is replaced. A missing file thus
    // keeps the outcome the host gave, even when its path is listed.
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
    // A refused write never reaches the host, so the old file stays untouched.
    return !refusals_.writes && host_.WriteFile(path, bytes);
  }

 private:
  platform::HostDriveFiles host_;
  const DriveRefusals& refusals_;
};

// The key script with the script's moments before the keys they name.
class MomentKeys final : public platform::KeySource {
 public:
  MomentKeys(std::vector<platform::Keystroke> keys, FaultScript& script)
      : keys_(std::move(keys)), script_(script) {}

  std::optional<platform::Keystroke> Take() override {
    // delivered_ is the position of the key about to be handed out. The moment runs before the key
    // is taken, so the game handles that key with the changed world.
    if (auto moment = script_.beforeKey.find(delivered_); moment != script_.beforeKey.end()) {
      moment->second(script_.refusals);
      // Without this a moment would run again when Take finds no key, because the position then
      // stays the same.
      script_.beforeKey.erase(moment);
    }
    std::optional<platform::Keystroke> key = keys_.Take();
    // Only a key really handed out moves the position.
    delivered_ += key ? 1 : 0;
    return key;
  }
  bool AnyLeft() const override { return keys_.AnyLeft(); }

 private:
  platform::ScriptedKeys keys_;
  FaultScript& script_;
  int delivered_ = 0;
};

}  // namespace

// The script is taken by value because MomentKeys erases its moments as they run. The drive, the
// keys and the graphics callback all refer to this one copy, which is how a change made by a
// moment reaches the drive.
GameRun RunWithFaults(const std::filesystem::path& driveC, FaultScript script) {
  GameRun run;
  RefusingDrive drive(driveC, script.refusals);
  platform::CapturedOutput output;
  MomentKeys keys(KeysOf(script.keys), script);
  // The keyboard is the console, whatever the test runner gives as standard input.
  platform::HeadlessPlatform host(drive, output, {.keySource = &keys, .atGraphicsMode = [&script] {
                                                    // Calling an empty std::function throws, and most
                                                    // scripts may leave this one unset.
                                                    if (script.atGraphicsMode) {
                                                      script.atGraphicsMode(script.refusals);
                                                    }
                                                  }});
  PlaySession(host, run);
  run.output = std::move(output.text);
  return run;
}

long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this figure in kilobytes. It never falls, so memory used by earlier tests in the
  // same process is included.
  return usage.ru_maxrss;
}

void BuildFaultWorld(FixtureWorld& world) {
  // The order of these calls sets the numbers, grass 1 and sand 2, with which the maps below are
  // filled.
  world.AddTile("grass", FaultWorldGrass);
  world.AddTile("sand", FaultWorldSand);
  world.WriteMap("grass", 1);
  world.WriteMap("forest", 2);
  world.WritePortals("//grass\n7\n8\nforest\n\n\\\\\n//forest\n\\\\\n");
}

int EndNumber(const GameRun& run) {
  return run.result.error ? static_cast<int>(run.result.error->Number()) : 0;
}

void ExpectFailure(const GameRun& run, runtime::ErrorNumber number, const std::string& what) {
  // ASSERT leaves only this function; the caller goes on. It stops here because the later checks
  // mean little without an error.
  ASSERT_EQ(run.result.end, session::SessionEnd::Error) << what << run.output;
  EXPECT_EQ(EndNumber(run), static_cast<int>(number)) << what << run.output;
  EXPECT_NE(run.output.find(std::string(runtime::ErrorMessage(number)) + " in module GAME"),
            std::string::npos)
      << what << run.output;
  EXPECT_EQ(run.result.exitStatus, static_cast<int>(number)) << what;
}

}  // namespace wander::testing

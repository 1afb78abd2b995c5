// Runs whole headless sessions in-process on a drive folder: which files a run reads, and how
// much memory a long run holds.
//   wander_session_probe files DRIVE_C KEYS       prints the host path of every file read
//   wander_session_probe run DRIVE_C KEYS         runs the game as `wander --headless` does, in a
//                                                 program without the window library, and
//                                                 prints "passes N map NAME row R col C"
//   wander_session_probe soak DRIVE_C COUNT EVERY  prints "keys resident-KiB" every EVERY keys
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_world.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "platform/keyboard/key_names.hpp"
#include "session/game_instance.hpp"

namespace wander::bench {

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The key script, noting the resident size every so many keystrokes taken.
class SamplingKeys final : public platform::KeySource {
 public:
  SamplingKeys(std::vector<platform::Keystroke> keys, long every)
      : keys_(std::move(keys)), every_(every) {}

  std::optional<platform::Keystroke> Take() override {
    std::optional<platform::Keystroke> key = keys_.Take();
    if (key && taken_ % every_ == 0) {
      std::printf("%ld %ld\n", taken_, ResidentKiB());
      std::fflush(stdout);
    }
    taken_ += key ? 1 : 0;
    return key;
  }
  bool AnyLeft() const override { return keys_.AnyLeft(); }

 private:
  platform::ScriptedKeys keys_;
  long every_;
  long taken_ = 0;
};

// A walk around the world: up to the top edge, across, down and back, through whatever portals
// lie on the way.
std::vector<platform::Keystroke> WalkAround(long count) {
  constexpr std::uint8_t Up = 72;
  constexpr std::uint8_t Down = 80;
  constexpr std::uint8_t Left = 75;
  constexpr std::uint8_t Right = 77;
  std::vector<std::uint8_t> lap;
  lap.insert(lap.end(), 13, Up);
  lap.insert(lap.end(), 21, Right);
  lap.insert(lap.end(), 13, Down);
  lap.insert(lap.end(), 7, Left);
  lap.insert(lap.end(), 5, Up);
  lap.insert(lap.end(), 17, Left);
  std::vector<platform::Keystroke> keys;
  for (long i = 0; i < count; ++i) {
    keys.push_back(platform::Keystroke{0, lap[static_cast<std::size_t>(i) % lap.size()]});
  }
  return keys;
}

// What a run did, for the timing script to check.
void PrintEnd(session::GameInstance& instance, std::FILE* out) {
  const world::GameState& state = instance.State();
  std::fprintf(out, "passes %d map %s row %g col %g\n", state.passes, state.currentMap.c_str(),
               static_cast<double>(state.heroRow), static_cast<double>(state.heroCol));
}

// Runs the keys headless. Listing the files, prints the host path of each file read and the end
// on standard error; otherwise the end on standard output.
int Run(const std::string& driveC, const std::string& keyList, bool listFiles) {
  auto keys = platform::ParseKeyList(keyList);
  if (!keys) {
    std::cerr << "keys: " << keys.error() << "\n";
    return 2;
  }
  platform::HostDriveFiles drive(driveC);
  RecordingDrive recorder(drive);
  platform::DiscardedOutput output;
  platform::HeadlessPlatform host(recorder, output, {.keys = std::move(*keys)});
  session::GameInstance instance(host);
  recorder.recording = listFiles;
  session::SessionResult result = instance.Run();
  instance.LeaveDisplay();
  PrintEnd(instance, listFiles ? stderr : stdout);
  for (const platform::DosComponents& path : recorder.opened) {
    std::cout << HostPathOf(driveC, path) << "\n";
  }
  return result.end == session::SessionEnd::Input ? 0 : 1;
}

int Soak(const std::string& driveC, long count, long every) {
  platform::HostDriveFiles drive(driveC);
  platform::DiscardedOutput output;
  SamplingKeys keys(WalkAround(count), every);
  platform::HeadlessPlatform host(drive, output, {.keySource = &keys});
  session::GameInstance instance(host);
  session::SessionResult result = instance.Run();
  instance.LeaveDisplay();
  std::printf("%ld %ld\n", count, ResidentKiB());
  std::printf("passes %d end %d\n", instance.State().passes, static_cast<int>(result.end));
  return result.end == session::SessionEnd::Input ? 0 : 1;
}

}  // namespace

}  // namespace wander::bench

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "files") {
    return wander::bench::Run(args[1], args[2], true);
  }
  if (args.size() == 3 && args[0] == "run") {
    return wander::bench::Run(args[1], args[2], false);
  }
  if (args.size() == 4 && args[0] == "soak") {
    return wander::bench::Soak(args[1], std::atol(args[2].c_str()), std::atol(args[3].c_str()));
  }
  std::cerr << "usage: wander_session_probe files DRIVE_C KEYS | run DRIVE_C KEYS | soak DRIVE_C "
               "COUNT EVERY\n";
  return 2;
}

// Runs whole headless sessions in-process on a drive folder: which files a run reads, and how
// much memory a long run holds.
//   wander_session_probe files DRIVE_C KEYS       prints the host path of every file read
//   wander_session_probe soak DRIVE_C COUNT EVERY  prints "keys resident-KiB" every EVERY keys
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "app/session.hpp"
#include "bench_world.hpp"
#include "platform/host/key_names.hpp"

namespace wander::bench {

namespace {

platform::HostOptions Options(const std::string& driveC, std::vector<platform::Keystroke> keys) {
  platform::HostOptions options;
  options.driveRoot = driveC;
  options.fixedClock = platform::TimeOfDay{12, 0, 0, 0};
  options.scriptedKeys = std::move(keys);
  return options;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The headless backend that notes the resident size every so many keystrokes taken.
class SamplingPlatform final : public BenchPlatform {
 public:
  SamplingPlatform(platform::HostOptions options, long every)
      : BenchPlatform(std::move(options)), every_(every) {}

  std::optional<platform::Keystroke> TakeKeystroke() override {
    std::optional<platform::Keystroke> key = BenchPlatform::TakeKeystroke();
    if (key && taken_ % every_ == 0) {
      std::printf("%ld %ld\n", taken_, ResidentKiB());
      std::fflush(stdout);
    }
    taken_ += key ? 1 : 0;
    return key;
  }

 private:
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

int Files(const std::string& driveC, const std::string& keyList) {
  std::string error;
  auto keys = platform::ParseKeyList(keyList, error);
  if (!keys) {
    std::cerr << "keys: " << error << "\n";
    return 2;
  }
  BenchPlatform host(Options(driveC, *keys));
  runtime::Machine machine(host);
  graphics::Screen screen;
  auto game = std::make_unique<world::Game>(machine, screen);
  host.Recorder().recording = true;
  app::RunSession(*game);
  app::LeaveDisplay(*game);
  for (const platform::DosComponents& path : host.Recorder().opened) {
    std::cout << HostPathOf(driveC, path) << "\n";
  }
  return 0;
}

int Soak(const std::string& driveC, long count, long every) {
  SamplingPlatform host(Options(driveC, WalkAround(count)), every);
  runtime::Machine machine(host);
  graphics::Screen screen;
  auto game = std::make_unique<world::Game>(machine, screen);
  app::SessionResult result = app::RunSession(*game);
  app::LeaveDisplay(*game);
  std::printf("%ld %ld\n", count, ResidentKiB());
  std::printf("passes %d end %d\n", game->state.passes, static_cast<int>(result.end));
  return result.end == app::SessionEnd::Input ? 0 : 1;
}

}  // namespace

}  // namespace wander::bench

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "files") {
    return wander::bench::Files(args[1], args[2]);
  }
  if (args.size() == 4 && args[0] == "soak") {
    return wander::bench::Soak(args[1], std::atol(args[2].c_str()), std::atol(args[3].c_str()));
  }
  std::cerr << "usage: wander_session_probe files DRIVE_C KEYS | soak DRIVE_C COUNT EVERY\n";
  return 2;
}

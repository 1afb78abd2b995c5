// Fuzzes the whole game: a game folder unpacked from the input (support/game_archive.hpp), then
// a key sequence played headless. The run must end in one of the game's own ways.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "platform/memory/memory_drive.hpp"
#include "session/game_instance.hpp"
#include "support/fuzz_machine.hpp"
#include "support/game_archive.hpp"

namespace {

using wander::platform::Keystroke;

constexpr std::size_t MaxKeys = 48;
// Once the game has asked for this many opens, no further key or byte of input comes and the
// run ends as at the end of the input. One step through a chain of portals costs up to 57,600
// opens; without a budget a few such steps would run into the fuzzer's time limit. Half a step
// through a whole chain of portals: with the step that crosses it, the worst run takes a few
// seconds here.
constexpr std::size_t OpenBudget = 30'000;

// A key byte: the low three bits choose the kind, the rest the character or scan code.
Keystroke KeyOf(std::uint8_t byte) {
  auto high = static_cast<std::uint8_t>(byte >> 3);
  switch (byte & 7) {
    case 0:
      return {0, 72};  // up
    case 1:
      return {0, 80};  // down
    case 2:
      return {0, 75};  // left
    case 3:
      return {0, 77};  // right
    case 4:
      return {27, 1};  // Esc
    case 5:
      return {static_cast<std::uint8_t>(32 + high), 0};
    case 6:
      return {0, static_cast<std::uint8_t>(high * 5)};
    default:
      return {224, static_cast<std::uint8_t>(70 + high % 12)};
  }
}

// The DOS path of a record's name below the game folder; false when a component is not a
// visible 8.3 name.
bool PathOf(std::string_view name, wander::platform::DosComponents& path) {
  path = {"GD", "WANDER"};
  while (!name.empty()) {
    std::size_t end = name.find_first_of("/\\");
    std::string component(name.substr(0, end));
    if (!wander::platform::IsVisibleDosName(component)) {
      return false;
    }
    for (char& byte : component) {
      if (byte >= 'a' && byte <= 'z') {
        byte = static_cast<char>(byte - 'a' + 'A');
      }
    }
    path.push_back(std::move(component));
    name.remove_prefix(end == std::string_view::npos ? name.size() : end + 1);
  }
  return path.size() > 2;
}

// The key script, until the drive has been asked for the budget of opens.
class BudgetedKeys final : public wander::platform::KeySource {
 public:
  BudgetedKeys(std::vector<Keystroke> keys, const wander::platform::MemoryDrive& drive)
      : keys_(std::move(keys)), drive_(drive) {}
  std::optional<Keystroke> Take() override {
    return drive_.Opens() >= OpenBudget ? std::nullopt : keys_.Take();
  }
  bool AnyLeft() const override { return drive_.Opens() < OpenBudget && keys_.AnyLeft(); }

 private:
  wander::platform::ScriptedKeys keys_;
  const wander::platform::MemoryDrive& drive_;
};

// Redirected standard input, until the drive has been asked for the budget of opens.
class BudgetedInput final : public wander::platform::StandardInput {
 public:
  BudgetedInput(bool redirected, std::string bytes, const wander::platform::MemoryDrive& drive)
      : input_(!redirected, std::move(bytes)), drive_(drive) {}
  bool IsConsole() override { return input_.IsConsole(); }
  std::optional<std::uint8_t> Read() override {
    return drive_.Opens() >= OpenBudget ? std::nullopt : input_.Read();
  }

 private:
  wander::platform::MemoryInput input_;
  const wander::platform::MemoryDrive& drive_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (rest.size() < 3) {
    return 0;
  }
  std::size_t keyCount = std::min<std::size_t>(static_cast<std::uint8_t>(rest[0]), MaxKeys);
  const bool redirected = (rest[1] & 1) != 0;
  const int hour = static_cast<std::uint8_t>(rest[2]) % 24;
  rest.remove_prefix(3);
  keyCount = std::min(keyCount, rest.size());
  std::string_view keyBytes = rest.substr(0, keyCount);
  rest.remove_prefix(keyCount);

  wander::platform::MemoryDrive drive;
  std::vector<Keystroke> keys;
  if (!redirected) {
    for (char byte : keyBytes) {
      keys.push_back(KeyOf(static_cast<std::uint8_t>(byte)));
    }
  }
  BudgetedKeys keySource(std::move(keys), drive);
  BudgetedInput input(redirected, redirected ? std::string(keyBytes) : std::string(), drive);
  wander::platform::DiscardedOutput output;
  wander::platform::HeadlessPlatform host(
      drive, output, {.keySource = &keySource, .time = {hour, 0, 0, 0}, .standardInput = &input});
  drive.AddFolder({"GD", "WANDER"});
  std::string_view name;
  std::string_view bytes;
  while (wander::fuzzing::NextArchiveRecord(rest, name, bytes)) {
    wander::platform::DosComponents path;
    if (PathOf(name, path)) {
      drive.AddFile(path, std::string(bytes));
    }
  }

  wander::session::GameInstance instance(host);
  wander::session::SessionResult result = instance.Run();
  if (result.end == wander::session::SessionEnd::Error) {
    if (!result.error || result.exitStatus != static_cast<int>(result.error->Number()) ||
        wander::runtime::ErrorMessage(result.error->Number()) == "Unprintable error") {
      wander::fuzzing::Fault("a failed run did not report a number of the table");
    }
  } else if (result.exitStatus != 0) {
    wander::fuzzing::Fault("a normal end gave an exit status other than 0");
  }
  return 0;
}

// Fuzzes the whole game: a game folder unpacked from the input, then a key sequence played
// headless. The run must end in one of the game's own ways.
//
// Input: a key count byte, a flags byte (bit 0: the keys come as redirected standard input), an
// hour byte, the key bytes, then files as records of a name length byte, the name (relative to
// the game folder, "/" between folders), a 16-bit little-endian data length and the data. Files
// are dated in record order, so their order is the order of the tile numbers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/session.hpp"
#include "graphics/screen.hpp"
#include "graphics/text_console.hpp"
#include "platform/host/host_drive.hpp"
#include "support/fuzz_platform.hpp"

namespace {

using wander::platform::Keystroke;

constexpr std::size_t MaxKeys = 48;
// Half a step through a whole chain of portals: with the step that crosses it, the worst run
// takes a few seconds here.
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

// Reads the next record; false at the end of the input.
bool NextRecord(std::string_view& rest, std::string_view& name, std::string_view& bytes) {
  if (rest.size() < 1) {
    return false;
  }
  std::size_t nameLength = static_cast<std::uint8_t>(rest[0]);
  rest.remove_prefix(1);
  if (rest.size() < nameLength + 2) {
    return false;
  }
  name = rest.substr(0, nameLength);
  rest.remove_prefix(nameLength);
  std::size_t dataLength = static_cast<std::uint8_t>(rest[0]) |
                           (static_cast<std::size_t>(static_cast<std::uint8_t>(rest[1])) << 8);
  rest.remove_prefix(2);
  bytes = rest.substr(0, dataLength);
  rest.remove_prefix(bytes.size());
  return true;
}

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

  wander::fuzzing::FuzzPlatform host;
  host.clock = {hour, 0, 0, 0};
  host.inputRedirected = redirected;
  host.openBudget = OpenBudget;
  if (redirected) {
    host.standardInput = keyBytes;
  } else {
    for (char byte : keyBytes) {
      host.keys.push_back(KeyOf(static_cast<std::uint8_t>(byte)));
    }
  }
  host.drive.AddFolder({"GD", "WANDER"});
  std::string_view name;
  std::string_view bytes;
  while (NextRecord(rest, name, bytes)) {
    wander::platform::DosComponents path;
    if (PathOf(name, path)) {
      host.drive.AddFile(path, std::string(bytes));
    }
  }

  wander::runtime::Machine machine(host);
  wander::graphics::Screen screen;
  wander::graphics::TextConsole console(screen);
  machine.console.AttachScreen(&console);
  auto game = std::make_unique<wander::world::Game>(machine, screen);
  wander::app::SessionResult result = wander::app::RunSession(*game);
  if (result.end == wander::app::SessionEnd::Error) {
    if (!result.error || result.exitStatus != static_cast<int>(result.error->Number()) ||
        wander::runtime::ErrorMessage(result.error->Number()) == "Unprintable error") {
      wander::fuzzing::Fault("a failed run did not report a number of the table");
    }
  } else if (result.exitStatus != 0) {
    wander::fuzzing::Fault("a normal end gave an exit status other than 0");
  }
  wander::app::LeaveDisplay(*game);
  return 0;
}

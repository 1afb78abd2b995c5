// A game prepared on a copy of the bundled world, and the plain file reads that are its floor.
#include "bench_world.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "game/lighting.hpp"
#include "graphics/palette_file.hpp"
#include "runtime/shell.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::bench {

namespace fs = std::filesystem;

std::filesystem::path BundledDriveC() {
  return WANDER_BENCH_DRIVE_C;
}

DriveCopy::DriveCopy(const std::filesystem::path& from) {
  std::string pattern = (fs::temp_directory_path() / "wander-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = path_ / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    // The game writes its own tile list at start-up.
    std::string name = entry.path().filename().string();
    if (name == "TILE.LST" || name == "tile.lst") {
      continue;
    }
    fs::copy_file(entry.path(), target);
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

DriveCopy::~DriveCopy() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

platform::OpenOutcome RecordingDrive::OpenForReading(const platform::DosComponents& path) {
  if (recording) {
    opened.push_back(path);
  }
  return inner_.OpenForReading(path);
}

namespace {

std::string UpperCase(std::string name) {
  for (char& byte : name) {
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return name;
}

}  // namespace

PreparedGame::PreparedGame(const std::filesystem::path& driveC)
    : root_(driveC),
      drive_(driveC),
      recorder_(drive_),
      platform_(recorder_, output_),
      instance_(platform_) {
  world::Game& game = instance_.Game();
  runtime::Machine& machine = instance_.Machine();
  runtime::RunShellCommand(machine, "cd c:\\gd\\Wander");
  world::LoadTileCatalogue(game);
  instance_.Screen().SetGraphicsMode(machine);
  graphics::LoadPalette(machine, instance_.Screen());
  runtime::Text firstMap = "grass";
  world::LoadMap(game, firstMap);
  world::LoadPortals(game);
  game::Lighting(game);
}

std::vector<std::string> PreparedGame::HostPaths(
    const std::vector<platform::DosComponents>& paths) const {
  std::vector<std::string> hostPaths;
  for (const platform::DosComponents& path : paths) {
    std::string host = HostPathOf(root_, path);
    if (host.empty()) {
      throw std::runtime_error("a file the game read cannot be found again");
    }
    hostPaths.push_back(host);
  }
  return hostPaths;
}

std::string HostPathOf(const std::filesystem::path& root, const platform::DosComponents& path) {
  fs::path folder = root;
  for (const std::string& component : path) {
    std::string best;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      if (UpperCase(name) == component && (best.empty() || name < best)) {
        best = name;
      }
    }
    if (best.empty()) {
      return {};
    }
    folder /= best;
  }
  return folder.string();
}

namespace {

std::size_t ReadOne(const std::string& hostPath, std::span<std::uint8_t> buffer) {
  int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    throw std::runtime_error("cannot open " + hostPath);
  }
  std::size_t total = 0;
  for (;;) {
    ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    if (count <= 0) {
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  ::close(descriptor);
  return total;
}

}  // namespace

std::size_t ReadFilesPlainly(const std::vector<std::string>& hostPaths,
                             std::span<std::uint8_t> buffer) {
  std::size_t total = 0;
  for (const std::string& hostPath : hostPaths) {
    total += ReadOne(hostPath, buffer);
  }
  return total;
}

std::size_t ReadAndCopyPlainly(const std::vector<std::string>& hostPaths,
                               std::span<std::uint8_t> buffer, platform::VideoMemory& video) {
  constexpr int Tile = 16;
  constexpr int Columns = platform::ScreenWidth / Tile;
  constexpr int Rows = 12;
  std::size_t total = 0;
  int cell = 0;
  for (const std::string& hostPath : hostPaths) {
    std::size_t count = ReadOne(hostPath, buffer);
    total += count;
    int x = cell % Columns * Tile;
    int y = cell / Columns % Rows * Tile;
    ++cell;
    // The pixels follow the 7-byte file header and the 4-byte picture header.
    constexpr std::size_t PixelsAt = 11;
    for (int row = 0; row < Tile; ++row) {
      std::size_t from =
          std::min(PixelsAt + static_cast<std::size_t>(row * Tile), buffer.size() - Tile);
      std::memcpy(
          &video.frameBuffer[static_cast<std::size_t>((y + row) * platform::ScreenWidth + x)],
          &buffer[from], Tile);
    }
  }
  return total;
}

}  // namespace wander::bench

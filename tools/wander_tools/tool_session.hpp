// One world opened as the game opens it, on a screen in memory, with every write kept in memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/screen.hpp"
#include "overlay_drive.hpp"
#include "platform/headless/headless_platform.hpp"
#include "runtime/errors.hpp"
#include "runtime/machine.hpp"
#include "world/game.hpp"

namespace wander::tools {

// Where a world is: a host folder that serves as drive C (the world is its gd/wander), or the
// game folder itself, as the game's --drive-c and --game-dir name them.
struct WorldLocation {
  WorldLocation(std::filesystem::path drive = {}) : driveC(std::move(drive)) {}  // NOLINT
  static WorldLocation GameFolder(std::filesystem::path folder) {
    WorldLocation location;
    location.gameFolder = std::move(folder);
    return location;
  }
  // The game folder as a host path: gameFolder, or driveC/gd/wander.
  std::filesystem::path GameFolderPath() const {
    return gameFolder.empty() ? driveC / "gd" / "wander" : gameFolder;
  }

  std::filesystem::path driveC;
  std::filesystem::path gameFolder;
};

// The headless backend with drive C behind an overlay and the console captured.
class ToolPlatform final : public platform::HeadlessPlatform {
 public:
  explicit ToolPlatform(platform::HostOptions options)
      : HeadlessPlatform(std::move(options)), overlay_(HeadlessPlatform::DriveC()) {}

  platform::DriveFiles& DriveC() override { return overlay_; }
  bool StandardInputIsConsole() override { return false; }
  void WriteStandardOutput(std::string_view bytes) override { output_ += bytes; }

  OverlayDrive& Overlay() { return overlay_; }
  const std::string& Output() const { return output_; }

 private:
  OverlayDrive overlay_;
  std::string output_;
};

// A game on a world folder, for the tools: the start-up steps are offered one by one, so that a
// tool can go on after one of them fails. Every step may throw runtime::RuntimeError.
class ToolSession {
 public:
  // world: where the world is. hour: 0..23, the hour the clock reports.
  explicit ToolSession(const WorldLocation& world, int hour = 12);

  // "cd c:\gd\Wander", as the first step of start-up.
  void EnterGameFolder();
  // The tile catalogue ("tile.lst" is written into memory only).
  void LoadCatalogue();
  // The graphics mode and "colors.pal".
  void LoadColours();
  // The colours of the hour for attributes 2 and 10.
  void LightByHour();
  // All of the start-up before the first map: the four steps above, in order.
  void StartUp();

  world::Game& Game() { return *game_; }
  world::GameState& State() { return game_->state; }
  runtime::Machine& Machine() { return machine_; }
  graphics::Screen& Screen() { return screen_; }
  ToolPlatform& Platform() { return platform_; }

 private:
  ToolPlatform platform_;
  runtime::Machine machine_;
  graphics::Screen screen_;
  std::unique_ptr<world::Game> game_;
};

// "File not found (53)": the words and number of a failure.
std::string Describe(const runtime::RuntimeError& error);
// The report line of a failure as the game writes it, without its line breaks.
std::string ReportLine(const runtime::RuntimeError& error);

}  // namespace wander::tools

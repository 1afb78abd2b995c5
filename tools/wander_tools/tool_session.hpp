// One world opened as the game opens it, on a screen in memory, with every write kept in memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/screen.hpp"
#include "overlay_drive.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_streams.hpp"
#include "runtime/errors.hpp"
#include "runtime/machine.hpp"
#include "session/game_instance.hpp"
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

  world::GameContext& Game() { return instance_.Game(); }
  world::GameState& State() { return instance_.State(); }
  runtime::Machine& Machine() { return instance_.Machine(); }
  graphics::Screen& Screen() { return instance_.Screen(); }
  platform::Platform& Platform() { return platform_; }
  // Every write of the session, kept in memory.
  OverlayDrive& Overlay() { return overlay_; }

 private:
  std::unique_ptr<platform::DriveFiles> hostDrive_;
  OverlayDrive overlay_;
  platform::CapturedOutput output_;
  platform::MemoryInput input_{false};
  platform::HeadlessPlatform platform_;
  session::GameInstance instance_;
};

// "File not found (53)": the words and number of a failure.
std::string Describe(const runtime::RuntimeError& error);
// The report line of a failure as the game writes it, without its line breaks.
std::string ReportLine(const runtime::RuntimeError& error);

}  // namespace wander::tools

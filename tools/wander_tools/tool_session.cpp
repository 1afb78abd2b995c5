// One world opened as the game opens it.
#include "tool_session.hpp"

#include "game/lighting.hpp"
#include "graphics/palette_file.hpp"
#include "platform/host/game_folder_drive.hpp"
#include "runtime/shell.hpp"
#include "runtime/termination.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::tools {

// Builds a game instance over a host folder and runs its start-up in separate steps, so that a
// caller can go on after one of them throws. The host drive, the overlay, the platform and the
// instance are built in that order, each on the one before. Two helpers turn a runtime error into
// text.
ToolSession::ToolSession(const WorldLocation& world, int hour)
    : hostDrive_(platform::MakeHostDrive(world.driveC, world.gameFolder)),
      overlay_(*hostDrive_),
      platform_(overlay_, output_, {.time = {hour, 0, 0, 0}, .standardInput = &input_}),
      instance_(platform_) {
}

void ToolSession::EnterGameFolder() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  runtime::RunShellCommand(Machine(), "cd c:\\gd\\Wander");
}

void ToolSession::LoadCatalogue() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  world::LoadTileCatalogue(Game());
}

void ToolSession::LoadColours() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  Screen().SetGraphicsMode(Machine());
  graphics::LoadPalette(Machine(), Screen());
}

void ToolSession::LightByHour() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  game::Lighting(Game());
}

// An exception from one step leaves the later ones undone; a tool that can do without a step calls
// the four itself.
void ToolSession::StartUp() {
  EnterGameFolder();
  LoadCatalogue();
  LoadColours();
  LightByHour();
}

std::string Describe(const runtime::RuntimeError& error) {
  return std::string(runtime::ErrorMessage(error.Number())) + " (" +
         std::to_string(static_cast<int>(error.Number())) + ")";
}

std::string ReportLine(const runtime::RuntimeError& error) {
  std::string line = runtime::FormatReport(error);
  // Breaks inside the report stay; the empty test guards front() when the report is nothing but
  // breaks.
  while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) {
    line.erase(line.begin());
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
  }
  return line;
}

}  // namespace wander::tools

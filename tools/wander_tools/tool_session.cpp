// One world opened as the game opens it.
#include "tool_session.hpp"

#include "game/lighting.hpp"
#include "graphics/palette_file.hpp"
#include "runtime/shell.hpp"
#include "runtime/termination.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::tools {

namespace {

platform::HostOptions OptionsFor(const WorldLocation& world, int hour) {
  platform::HostOptions options;
  options.driveRoot = world.driveC;
  options.gameFolder = world.gameFolder;
  options.fixedClock = platform::TimeOfDay{hour, 0, 0, 0};
  return options;
}

}  // namespace

ToolSession::ToolSession(const WorldLocation& world, int hour)
    : platform_(OptionsFor(world, hour)),
      machine_(platform_),
      game_(std::make_unique<world::Game>(machine_, screen_)) {
}

void ToolSession::EnterGameFolder() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  runtime::RunShellCommand(machine_, "cd c:\\gd\\Wander");
}

void ToolSession::LoadCatalogue() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  world::LoadTileCatalogue(*game_);
}

void ToolSession::LoadColours() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  screen_.SetGraphicsMode(machine_);
  graphics::LoadPalette(machine_, screen_);
}

void ToolSession::LightByHour() {
  runtime::RoutineScope scope(runtime::Routine::GameMain);
  game::Lighting(*game_);
}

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
  while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) {
    line.erase(line.begin());
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
  }
  return line;
}

}  // namespace wander::tools

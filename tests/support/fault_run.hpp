// Runs the game in-process on a drive folder while a test changes the world under it: at a
// chosen key, when the graphics mode is entered, and through a drive that refuses chosen reads
// and writes as a host may.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/byte_source.hpp"
#include "platform/drive_files.hpp"
#include "runtime/errors.hpp"
#include "support/game_run.hpp"

namespace wander::testing {

// Drive C on a host folder, where reads of chosen files and every write can be refused.
struct DriveRefusals {
  // By DOS path below the root, as "GD\WANDER\MAPS\FOREST.MAP": the file opens and its first
  // read is refused with the status.
  std::map<std::string, platform::ReadStatus> reads;
  // Every write is refused, as on a read-only folder.
  bool writes = false;
};

struct FaultScript {
  std::string keys;  // names as --keys takes them
  // Run just before the key of that position (0 for the first key) is delivered; it may change
  // the refusals of the drive from then on.
  std::map<int, std::function<void(DriveRefusals&)>> beforeKey;
  // Run when the game sets the graphics mode: after the tile catalogue, before the palette.
  std::function<void(DriveRefusals&)> atGraphicsMode;
  // The refusals from the start of the run.
  DriveRefusals refusals;
};

// The attributes the tiles of the fault tests' world are painted in.
constexpr int FaultWorldGrass = 10;
constexpr int FaultWorldSand = 20;

// The fault tests' world: tiles grass (1) and sand (2); the map grass of grass with a portal
// just above the hero's start (row 7, column 8) to the map forest of sand.
void BuildFaultWorld(FixtureWorld& world);

// The error number a run ended with, or 0 after Esc or the end of the keys.
int EndNumber(const GameRun& run);

// Expects the run to have ended with the failure, its report written; what names the case.
void ExpectFailure(const GameRun& run, runtime::ErrorNumber number, const std::string& what);

// Plays the script on the world in driveC, the clock fixed at noon.
GameRun RunWithFaults(const std::filesystem::path& driveC, FaultScript script);

// The peak resident memory of this process so far, in kilobytes.
long PeakMemoryKb();

}  // namespace wander::testing

// Faults while the game runs: files of the world that vanish, shrink, turn into folders or
// refuse to be read between start-up and the moment they are needed; a game folder that cannot
// be written; huge files; long names; standard input closed. Each run ends in its own way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/errors.hpp"
#include "support/fault_run.hpp"
#include "support/grh_bytes.hpp"
#include "support/process.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;
using platform::ReadStatus;
using runtime::ErrorNumber;

constexpr int GrassAttribute = 10;
constexpr int SandAttribute = 20;

// Tiles grass (1) and sand (2); the map grass of grass with a portal just above the hero's start
// (row 7, column 8) to the map forest of sand.
void BuildWorld(FixtureWorld& world) {
  world.AddTile("grass", GrassAttribute);
  world.AddTile("sand", SandAttribute);
  world.WriteMap("grass", 1);
  world.WriteMap("forest", 2);
  world.WritePortals("//grass\n7\n8\nforest\n\n\\\\\n//forest\n\\\\\n");
}

// The error number a run ended with, or 0 after Esc or the end of the keys.
int EndNumber(const GameRun& run) {
  return run.result.error ? static_cast<int>(run.result.error->Number()) : 0;
}

// Expects the run to have ended with the failure, its report written.
void ExpectFailure(const GameRun& run, ErrorNumber number, const std::string& what) {
  ASSERT_EQ(run.result.end, app::SessionEnd::Error) << what << run.output;
  EXPECT_EQ(EndNumber(run), static_cast<int>(number)) << what << run.output;
  EXPECT_NE(run.output.find(std::string(runtime::ErrorMessage(number)) + " in module GAME"),
            std::string::npos)
      << what << run.output;
  EXPECT_EQ(run.result.exitStatus, static_cast<int>(number)) << what;
}

bool Superuser() {
  return geteuid() == 0;
}

enum class Change { Delete, Truncate, Folder, RefuseRead, LockedRead, NoPermission };

const char* ChangeName(Change change) {
  switch (change) {
    case Change::Delete:
      return "deleted";
    case Change::Truncate:
      return "truncated";
    case Change::Folder:
      return "replaced by a folder";
    case Change::RefuseRead:
      return "refusing its reads";
    case Change::LockedRead:
      return "locked by another";
    case Change::NoPermission:
      return "made unreadable";
  }
  return "";
}

// The moments at which a file is first needed after start-up.
enum class Need {
  BehindPortal,  // the first key, up, takes the portal: the forest map, its tile, its portals
  FirstPass,     // the first key, x, ends its pass with the hero sprite
  Palette,       // right after the mode set, during start-up
};

struct FaultCase {
  const char* file;  // relative to the game folder
  Need need;
  Change change;
  std::uintmax_t keep;  // bytes a truncation keeps
  ErrorNumber expected;
};

// The DOS path below drive C's root of a file of the game folder.
std::string DosPathOf(const std::string& relative) {
  std::string path = "GD\\WANDER\\";
  for (char c : relative) {
    path += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return path;
}

void MakeChange(const FaultCase& c, const fs::path& path, DriveRefusals& refusals) {
  switch (c.change) {
    case Change::Delete:
      fs::remove(path);
      return;
    case Change::Truncate:
      fs::resize_file(path, c.keep);
      return;
    case Change::Folder:
      fs::remove(path);
      fs::create_directory(path);
      return;
    case Change::RefuseRead:
      refusals.reads[DosPathOf(c.file)] = ReadStatus::AccessDenied;
      return;
    case Change::LockedRead:
      refusals.reads[DosPathOf(c.file)] = ReadStatus::SharingViolation;
      return;
    case Change::NoPermission:
      fs::permissions(path, fs::perms::none);
      return;
  }
}

// Makes the case's change at its moment of need and plays to the failure.
void RunFaultCase(const FaultCase& c) {
  FixtureWorld world;
  BuildWorld(world);
  const fs::path path = world.GameFolder() / c.file;
  FaultScript script;
  auto change = [&](DriveRefusals& refusals) { MakeChange(c, path, refusals); };
  switch (c.need) {
    case Need::BehindPortal:
      script.keys = "up";
      script.beforeKey[0] = change;
      break;
    case Need::FirstPass:
      script.keys = "x";
      script.beforeKey[0] = change;
      break;
    case Need::Palette:
      script.keys = "esc";
      script.atGraphicsMode = change;
      break;
  }
  GameRun run = RunWithFaults(world.DriveC(), std::move(script));
  const std::string what = std::string(c.file) + " " + ChangeName(c.change) + ": ";
  ExpectFailure(run, c.expected, what);
  // The failure came at the moment of need, not before.
  if (c.need == Need::BehindPortal) {
    EXPECT_EQ(run.state.currentMap, "forest") << what;
  }
  if (c.need == Need::FirstPass) {
    EXPECT_EQ(run.state.passes, 1) << what;
  }
  if (c.need == Need::Palette) {
    EXPECT_TRUE(run.result.graphicsModeWasSet) << what;
    EXPECT_EQ(run.state.currentMap, "") << what;
  }
  // Let the temporary folder be removed.
  if (fs::exists(path)) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST(Faults, AFileChangedBeforeItIsNeededEndsTheRunWithItsFailure) {
  const FaultCase cases[] = {
      {"maps/forest.map", Need::BehindPortal, Change::Delete, 0, ErrorNumber::FileNotFound},
      {"maps/forest.map", Need::BehindPortal, Change::Truncate, 100,
       ErrorNumber::InputPastEndOfFile},
      {"maps/forest.map", Need::BehindPortal, Change::Truncate, 0, ErrorNumber::InputPastEndOfFile},
      {"maps/forest.map", Need::BehindPortal, Change::Folder, 0, ErrorNumber::FileNotFound},
      {"maps/forest.map", Need::BehindPortal, Change::RefuseRead, 0,
       ErrorNumber::PathFileAccessError},
      {"maps/forest.map", Need::BehindPortal, Change::LockedRead, 0, ErrorNumber::PermissionDenied},
      {"tiles/sand.grh", Need::BehindPortal, Change::Delete, 0, ErrorNumber::FileNotFound},
      {"tiles/sand.grh", Need::BehindPortal, Change::Truncate, 6, ErrorNumber::BadFileMode},
      {"tiles/sand.grh", Need::BehindPortal, Change::Truncate, 100, ErrorNumber::BadFileMode},
      {"tiles/sand.grh", Need::BehindPortal, Change::Folder, 0, ErrorNumber::FileNotFound},
      {"tiles/sand.grh", Need::BehindPortal, Change::RefuseRead, 0,
       ErrorNumber::PathFileAccessError},
      {"tiles/chars/ashup.grh", Need::FirstPass, Change::Delete, 0, ErrorNumber::FileNotFound},
      {"tiles/chars/ashup.grh", Need::FirstPass, Change::Truncate, 0, ErrorNumber::BadFileMode},
      {"tiles/chars/ashup.grh", Need::FirstPass, Change::Folder, 0, ErrorNumber::FileNotFound},
      {"tiles/chars/ashup.grh", Need::FirstPass, Change::LockedRead, 0,
       ErrorNumber::PermissionDenied},
      {"portal.dat", Need::BehindPortal, Change::Delete, 0, ErrorNumber::FileNotFound},
      // Cut inside the grass section's terminator: the forest's header is never found.
      {"portal.dat", Need::BehindPortal, Change::Truncate, 30, ErrorNumber::InputPastEndOfFile},
      {"portal.dat", Need::BehindPortal, Change::Folder, 0, ErrorNumber::FileNotFound},
      {"portal.dat", Need::BehindPortal, Change::RefuseRead, 0, ErrorNumber::PathFileAccessError},
      {"colors.pal", Need::Palette, Change::Delete, 0, ErrorNumber::FileNotFound},
      {"colors.pal", Need::Palette, Change::Truncate, 2000, ErrorNumber::InputPastEndOfFile},
      {"colors.pal", Need::Palette, Change::Folder, 0, ErrorNumber::FileNotFound},
      {"colors.pal", Need::Palette, Change::RefuseRead, 0, ErrorNumber::PathFileAccessError},
  };
  for (const FaultCase& c : cases) {
    RunFaultCase(c);
  }
}

TEST(Faults, AFileMadeUnreadableBeforeItIsNeededEndsTheRunWithAnAccessError) {
  if (Superuser()) {
    GTEST_SKIP() << "file permissions do not bind the superuser; the drive's refused reads in "
                    "AFileChangedBeforeItIsNeededEndsTheRunWithItsFailure reach the same ends";
  }
  const FaultCase cases[] = {
      {"maps/forest.map", Need::BehindPortal, Change::NoPermission, 0,
       ErrorNumber::PathFileAccessError},
      {"tiles/sand.grh", Need::BehindPortal, Change::NoPermission, 0,
       ErrorNumber::PathFileAccessError},
      {"tiles/chars/ashup.grh", Need::FirstPass, Change::NoPermission, 0,
       ErrorNumber::PathFileAccessError},
      {"portal.dat", Need::BehindPortal, Change::NoPermission, 0, ErrorNumber::PathFileAccessError},
      {"colors.pal", Need::Palette, Change::NoPermission, 0, ErrorNumber::PathFileAccessError},
  };
  for (const FaultCase& c : cases) {
    RunFaultCase(c);
  }
}

}  // namespace
}  // namespace wander::testing

// Faults while the game runs: files of the world that vanish, shrink, turn into folders or
// refuse to be read between start-up and the moment they are needed; a game folder that cannot
// be written; huge files; long names; standard input closed. Each run ends in its own way. (A
// full disk: full_disk_tests.cpp.)
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/errors.hpp"
#include "support/fault_run.hpp"
#include "support/grh_bytes.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;
using platform::ReadStatus;
using runtime::ErrorNumber;

constexpr int GrassAttribute = FaultWorldGrass;
constexpr int SandAttribute = FaultWorldSand;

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
  BuildFaultWorld(world);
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

TEST(Faults, AGameFolderThatCannotBeWrittenReadsTheTileListThatIsThere) {
  // Given a stale "tile.lst" that lists sand first, or none at all.
  struct Case {
    bool stale;
    bool writesRefused;
    int expectedEnd;
    int cellAttribute;  // of the top-left cell, tile 1 of the map
  };
  const Case cases[] = {
      {true, false, 0, GrassAttribute},  // rewritten afresh: grass is the oldest tile
      {true, true, 0, SandAttribute},    // the stale list is read as it stands
      {false, true, static_cast<int>(ErrorNumber::FileNotFound), 0},
  };
  for (const Case& c : cases) {
    FixtureWorld world;
    BuildFaultWorld(world);
    if (c.stale) {
      world.WriteFile("TILE.LST", "SAND.GRH\r\nGRASS.GRH\r\n");
    }
    FaultScript script;
    script.keys = "esc";
    script.refusals.writes = c.writesRefused;
    GameRun run = RunWithFaults(world.DriveC(), std::move(script));
    const std::string what = std::string(c.stale ? "stale list" : "no list") +
                             (c.writesRefused ? ", writes refused: " : ": ");
    EXPECT_EQ(EndNumber(run), c.expectedEnd) << what << run.output;
    EXPECT_EQ(run.output.find("Access denied") != std::string::npos, c.writesRefused) << what;
    if (c.expectedEnd == 0) {
      EXPECT_EQ(CellAttribute(run.video, 0, 0), c.cellAttribute) << what;
    }
    if (c.stale && !c.writesRefused) {
      EXPECT_EQ(world.Folder().Read("gd/wander/TILE.LST"), "GRASS.GRH\r\nSAND.GRH\r\n");
    }
  }
}

TEST(Faults, AReadOnlyGameFolderWithoutTileListEndsWithFileNotFound) {
  if (Superuser()) {
    GTEST_SKIP() << "file permissions do not bind the superuser; the drive's refused writes in "
                    "AGameFolderThatCannotBeWrittenReadsTheTileListThatIsThere reach the same end";
  }
  FixtureWorld world;
  BuildFaultWorld(world);
  fs::permissions(world.GameFolder(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  GameRun run = RunGame(world.DriveC(), "esc");
  fs::permissions(world.GameFolder(), fs::perms::owner_write, fs::perm_options::add);
  ExpectFailure(run, ErrorNumber::FileNotFound, "read-only game folder: ");
  EXPECT_NE(run.output.find("Access denied"), std::string::npos);
}

// A huge file of the world: made by a test, read by the game only as far as it needs.
struct HugeCase {
  const char* file;
  std::function<void(const fs::path&)> make;
  int expectedEnd;
  const char* what;
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

TEST(Faults, HugeFilesAreReadOnlyAsFarAsNeededInLittleMemory) {
  constexpr std::uintmax_t Gigabyte = std::uintmax_t{1} << 30;
  const std::string megabyteLine(1 << 20, '1');
  std::string goodMap;
  for (int cell = 0; cell < 240; ++cell) {
    goodMap += "1\r\n";
  }
  const HugeCase cases[] = {
      {"maps/grass.map",
       [&](const fs::path& path) {
         // 240 good lines, then a gigabyte of zero bytes that take no room on the disk.
         WriteBytes(path, goodMap);
         fs::resize_file(path, goodMap.size() + Gigabyte);
       },
       0, "a map of 240 lines and a gigabyte more"},
      {"maps/grass.map", [&](const fs::path& path) { WriteBytes(path, megabyteLine + "\r\n"); },
       static_cast<int>(ErrorNumber::IllegalFunctionCall), "a map whose first line is 1 MB"},
      {"portal.dat",
       [&](const fs::path& path) {
         WriteBytes(path, "//grass\r\n" + megabyteLine + "\r\n\\\\\r\n");
       },
       static_cast<int>(ErrorNumber::IllegalFunctionCall), "a portal line of 1 MB"},
      {"portal.dat",
       [&](const fs::path& path) {
         WriteBytes(path, "//grass\r\n\\\\\r\n");
         fs::resize_file(path, Gigabyte);
       },
       0, "a portal file with a gigabyte after its section"},
      {"colors.pal", [&](const fs::path& path) { WriteBytes(path, megabyteLine); },
       static_cast<int>(ErrorNumber::IllegalFunctionCall), "a palette number of 1 MB"},
  };
  for (const HugeCase& c : cases) {
    FixtureWorld world;
    BuildFaultWorld(world);
    c.make(world.GameFolder() / c.file);
    const long before = PeakMemoryKb();
    GameRun run = RunGame(world.DriveC(), "esc");
    const long growthKb = PeakMemoryKb() - before;
    EXPECT_EQ(EndNumber(run), c.expectedEnd) << c.what << run.output;
    // Generous: a text is at most 32 KB, and nothing else grows with the file.
    EXPECT_LT(growthKb, 64 * 1024) << c.what;
  }
}

TEST(Faults, APortalSectionOf100000LinesFillsTheTableAndNoMore) {
  FixtureWorld world;
  BuildFaultWorld(world);
  std::string section = "//grass\n";
  for (int line = 0; line < 100'000; ++line) {
    section += "99\n";
  }
  world.WritePortals(section + "\\\\\n");
  GameRun run = RunGame(world.DriveC(), "up,esc");
  EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << run.output;
  EXPECT_EQ(*run.state.portalFields.At(960), "99");
  // The full table has no empty row to end the scan; the step is taken all the same.
  EXPECT_EQ(run.state.heroRow, 7);

  // Without its terminator the section runs to the end of the file.
  world.WritePortals(section);
  ExpectFailure(RunGame(world.DriveC(), "esc"), ErrorNumber::InputPastEndOfFile,
                "100,000 lines without terminator: ");
}

TEST(Faults, GraphicFilesBeyondThePictureBufferEndTheRunUndrawn) {
  struct Case {
    std::string bytes;
    ErrorNumber expected;
    const char* what;
  };
  const Case cases[] = {
      {GrhBytes(128, 16, std::string(65531, '\x07')), ErrorNumber::BadFileMode,
       "a payload of 65,535 bytes"},
      {GrhBytes(128, 16, std::string(256, '\x07'), 65535), ErrorNumber::BadFileMode,
       "a payload length of 65,535 on a short file"},
      {GrhBytes(320 * 8, 200, std::string(60392, '\x07')), ErrorNumber::IllegalFunctionCall,
       "320 x 200 pixels claimed, a buffer's worth given"},
      {GrhBytes(0x7FF8, 0x7FFF, std::string(256, '\x07')), ErrorNumber::IllegalFunctionCall,
       "the largest width and height"},
      {GrhBytes(-8, -16, std::string(256, '\x07')), ErrorNumber::IllegalFunctionCall,
       "negative width and height"},
  };
  for (const Case& c : cases) {
    FixtureWorld world;
    BuildFaultWorld(world);
    world.WriteFile("tiles/grass.grh", c.bytes);
    // Its old date keeps it tile 1: a file saved anew would take the last number.
    world.Folder().SetModified("gd/wander/tiles/grass.grh", 1);
    GameRun run = RunGame(world.DriveC(), "esc");
    ExpectFailure(run, c.expected, std::string(c.what) + ": ");
    // The first cell is the one that failed: nothing of it was drawn.
    EXPECT_EQ(CellAttribute(run.video, 0, 0), 0) << c.what;
  }
}

TEST(Faults, NamesOf200CharactersEndAsTheNameRulesSay) {
  struct Case {
    std::string destination;
    int expectedEnd;
    const char* what;
  };
  std::string upAndUp;
  for (int i = 0; i < 66; ++i) {
    upAndUp += "..\\";
  }
  std::string folders;
  for (int i = 0; i < 100; ++i) {
    folders += "a\\";
  }
  const Case cases[] = {
      {std::string(200, 'a'), static_cast<int>(ErrorNumber::BadFileName), "200 letters"},
      {folders, static_cast<int>(ErrorNumber::BadFileName), "100 folders"},
      {upAndUp + "ab", static_cast<int>(ErrorNumber::BadFileName), "66 folders up"},
      {"forest" + std::string(194, ' '), static_cast<int>(ErrorNumber::BadFileName),
       "a name and 194 spaces"},
  };
  for (const Case& c : cases) {
    FixtureWorld world;
    BuildFaultWorld(world);
    // The row field is long too: blanks inside a number do not end it.
    world.WritePortals("//grass\n7" + std::string(199, ' ') + "\n8\n" + c.destination +
                       "\n\n\\\\\n");
    GameRun run = RunGame(world.DriveC(), "up,esc");
    EXPECT_EQ(EndNumber(run), c.expectedEnd) << c.what << run.output;
    EXPECT_EQ(run.state.currentMap, c.destination) << c.what;
  }

  // A map line of 200 characters is the cell's text whole; its number is the number it begins
  // with.
  FixtureWorld world;
  BuildFaultWorld(world);
  const std::string cell = "2" + std::string(199, ' ');
  world.WriteMap("grass", 1, {{{0, 0}, cell}});
  GameRun run = RunGame(world.DriveC(), "esc");
  EXPECT_EQ(run.result.end, session::SessionEnd::Esc) << run.output;
  EXPECT_EQ(*run.state.mapCells.At(1), cell);
  EXPECT_EQ(CellAttribute(run.video, 0, 0), SandAttribute);
}

// Runs the program with its standard input closed, as a launcher may start it.
ProcessResult RunWithoutStandardInput(const FixtureWorld& world, const std::string& keys) {
  std::vector<std::string> arguments = {
      "/bin/sh",    "-c",        "exec 0<&- \"$0\" \"$@\"", WANDER_BINARY,
      "--headless", "--drive-c", world.DriveC().string()};
  if (!keys.empty()) {
    arguments.insert(arguments.end(), {"--keys", keys});
  }
  return RunProgram(arguments);
}

TEST(Faults, WithStandardInputClosedTheGameEndsInItsOwnWays) {
  FixtureWorld world;
  BuildFaultWorld(world);
  // A closed standard input counts as the console: the keys are the script's.
  ProcessResult esc = RunWithoutStandardInput(world, "up,esc");
  EXPECT_EQ(esc.exitStatus, 0) << esc.output << esc.errors;
  EXPECT_EQ(esc.output, "");
  ProcessResult noKeys = RunWithoutStandardInput(world, "");
  EXPECT_EQ(noKeys.exitStatus, 0) << noKeys.output << noKeys.errors;

  fs::remove(world.GameFolder() / "maps/forest.map");
  ProcessResult failed = RunWithoutStandardInput(world, "up,esc");
  EXPECT_EQ(failed.exitStatus, static_cast<int>(ErrorNumber::FileNotFound)) << failed.errors;
  EXPECT_EQ(failed.output, "\r\nFile not found in module GAME     at address 0220:0010\r\n");
}

}  // namespace
}  // namespace wander::testing

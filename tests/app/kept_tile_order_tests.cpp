// Tests of the kept tile order: which tiles count as moved, and a game folder that cannot be
// written, where a start keeps nothing and tells nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "app/common/kept_tile_order.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"

namespace wander::app {
namespace {

namespace fs = std::filesystem;

TEST(MovedTiles, AreTheFewestOutOfOrderAndNeverANewOrRemovedTile) {
  struct Case {
    const char* what;
    TileNames earlier;
    TileNames listing;
    TileNames moved;
  };
  const Case cases[] = {
      {"the same order", {"A", "B", "C"}, {"A", "B", "C"}, {}},
      {"one saved anew, now the newest", {"A", "B", "C", "D"}, {"A", "C", "D", "B"}, {"B"}},
      {"the newest saved older", {"A", "B", "C", "D", "E"}, {"E", "A", "B", "C", "D"}, {"E"}},
      {"a new and a removed tile", {"A", "B", "C"}, {"A", "C", "D"}, {}},
      {"two moved, told in the earlier order",
       {"A", "B", "C", "D", "E", "F"},
       {"B", "C", "F", "D", "E", "A"},
       {"A", "F"}},
      {"nothing earlier", {}, {"A", "B"}, {}},
      {"nothing listed", {"A", "B"}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MovedTiles(c.earlier, c.listing), c.moved) << c.what;
  }
}

TEST(SomeNames, ShowsAFewThenCountsTheRest) {
  EXPECT_EQ(SomeNames({"A.GRH"}, 4), "A.GRH");
  EXPECT_EQ(SomeNames({"A.GRH", "B.GRH"}, 4), "A.GRH and B.GRH");
  EXPECT_EQ(SomeNames({"A", "B", "C", "D"}, 4), "A, B, C and D");
  EXPECT_EQ(SomeNames({"A", "B", "C", "D", "E", "F"}, 4), "A, B, C, D and 2 more");
}

// The immutable flag of a folder, which binds the superuser too; false where the file system
// or the host does not let it be changed.
bool SetImmutable(const fs::path& folder, bool immutable) {
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) {
    return false;
  }
  int flags = 0;
  bool set = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  set = set && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(descriptor);
  return set;
}

// Makes a folder refuse writes, or take them again: by its permissions, and for the superuser,
// whom they do not bind, by the immutable flag. False when the writes cannot be refused.
bool MakeUnwritable(const fs::path& folder, bool unwritable) {
  constexpr fs::perms Write = fs::perms::owner_write | fs::perms::group_write;
  bool superuser = ::geteuid() == 0;
  if (!unwritable) {
    bool cleared = !superuser || SetImmutable(folder, false);
    fs::permissions(folder, Write, fs::perm_options::add);
    return cleared;
  }
  fs::permissions(folder, Write, fs::perm_options::remove);
  return !superuser || SetImmutable(folder, true);
}

TEST(KeptTileOrder, AGameFolderThatCannotBeWrittenKeepsNothingAndTellsNothing) {
  // Given a copy of the bundled world whose tiles lost their times, in a folder it cannot write.
  testing::TempFolder folder;
  testing::CopyDrive(testing::BundledDriveC(), folder.Path());
  fs::path game = folder.Path() / "gd/wander";
  fs::copy_file(testing::BundledDriveC() / "gd/wander/tile.lst", game / "tile.lst");
  int second = 1700000000;
  for (const auto& entry : fs::directory_iterator(game / "tiles")) {
    if (entry.is_regular_file()) {
      folder.SetModified("gd/wander/tiles/" + entry.path().filename().string(), second++);
    }
  }
  if (!MakeUnwritable(game, true)) {
    MakeUnwritable(game, false);
    GTEST_SKIP() << "this file system cannot make a folder refuse the superuser's writes";
  }
  testing::ProcessResult run = testing::RunProgram(
      {WANDER_BINARY, "--headless", "--drive-c", folder.Path().string(), "--keys", "esc"});
  MakeUnwritable(game, false);
  // The game reads the tile.lst that is there, in the order it had.
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(fs::exists(game / KeptTileOrderFile));
}

}  // namespace
}  // namespace wander::app

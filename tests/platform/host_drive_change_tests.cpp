// Tests of drive C on a host folder as its files change between lookups: each lookup sees the
// folder as it stands, whatever earlier lookups found.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/host/host_drive.hpp"
#include "support/temp_folder.hpp"

namespace wander::platform {
namespace {

namespace fs = std::filesystem;

// Drive C in the folder "world/drive" of a temporary folder, so that there is an outside and a
// folder above the root to change.
struct ChangingDrive {
  testing::TempFolder folder;
  fs::path root = folder.MakeFolder("world/drive");
  HostDriveFiles files{root};

  // The bytes of a file, or the refusal as text.
  std::string Open(const DosComponents& path) {
    OpenOutcome outcome = files.OpenForReading(path);
    if (outcome.source == nullptr) {
      return outcome.refusal == OpenRefusal::PathNotFound ? "path not found" : "file not found";
    }
    std::string bytes;
    std::array<std::uint8_t, 64> chunk{};
    for (ReadResult result = outcome.source->Read(chunk); result.count > 0;
         result = outcome.source->Read(chunk)) {
      bytes.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(result.count));
    }
    return bytes;
  }
};

TEST(HostDriveChanges, SeesNamesAddedAndRemovedAtOnce) {
  ChangingDrive d;
  d.folder.Write("world/drive/tiles/grass.grh", "lower");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "lower");
  // A smaller spelling of the same name wins from the next lookup on, and the larger one again
  // once it is gone.
  d.folder.Write("world/drive/tiles/GRASS.grh", "upper base");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "upper base");
  fs::remove(d.root / "tiles" / "GRASS.grh");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "lower");
  fs::remove(d.root / "tiles" / "grass.grh");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "file not found");
  d.folder.Write("world/drive/tiles/Grass.Grh", "back");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "back");
  // A file replaced by a folder of the same name is no longer a file.
  fs::remove(d.root / "tiles" / "Grass.Grh");
  fs::create_directory(d.root / "tiles" / "grass.grh");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "file not found");
}

TEST(HostDriveChanges, SeesTheSmallestSpellingWhileSpellingsComeAndGoDuringPlay) {
  // Given a folder read once, so that later changes reach it one name at a time.
  ChangingDrive d;
  // Each file holds its own spelling.
  d.folder.Write("world/drive/tiles/grass.grh", "grass.grh");
  d.folder.Write("world/drive/tiles/water.grh", "water");
  ASSERT_EQ(d.Open({"TILES", "WATER.GRH"}), "water");
  ASSERT_EQ(d.Open({"TILES", "GRASS.GRH"}), "grass.grh");
  struct Step {
    const char* add;     // a spelling written, or nullptr
    const char* remove;  // a spelling removed, or nullptr
    const char* seen;    // what the next open of GRASS.GRH gives
  };
  const Step steps[] = {
      {"Grass.grh", nullptr, "Grass.grh"},
      {"GRASS.GRH", nullptr, "GRASS.GRH"},
      {nullptr, "Grass.grh", "GRASS.GRH"},
      {nullptr, "GRASS.GRH", "grass.grh"},
      {"gRASS.grh", nullptr, "gRASS.grh"},
      {nullptr, "grass.grh", "gRASS.grh"},
      {nullptr, "gRASS.grh", "file not found"},
      {"GRASS.grh", nullptr, "GRASS.grh"},
  };
  for (const Step& step : steps) {
    if (step.add != nullptr) {
      d.folder.Write(std::string("world/drive/tiles/") + step.add, step.add);
    }
    if (step.remove != nullptr) {
      fs::remove(d.root / "tiles" / step.remove);
    }
    EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), step.seen)
        << "after adding " << (step.add ? step.add : "-") << ", removing "
        << (step.remove ? step.remove : "-");
  }
  // The other names of the folder stayed as they were, and a listing shows each name once.
  EXPECT_EQ(d.Open({"TILES", "WATER.GRH"}), "water");
  auto listing = d.files.ListFolder({"TILES"});
  ASSERT_TRUE(listing && listing->size() == 2);
  EXPECT_EQ((*listing)[0].name, "GRASS.GRH");
  EXPECT_EQ((*listing)[1].name, "WATER.GRH");
}

TEST(HostDriveChanges, ListsTheModificationTimeOfAFileWrittenAnew) {
  // The listing orders tiles by time: a tile saved again must list with its new time.
  ChangingDrive d;
  d.folder.Write("world/drive/tiles/grass.grh", "old");
  d.folder.SetModified("world/drive/tiles/grass.grh", 10);
  auto before = d.files.ListFolder({"TILES"});
  ASSERT_TRUE(before && before->size() == 1);
  // Written in place, without a change of name: only the file's time moves on.
  d.folder.Write("world/drive/tiles/grass.grh", "new");
  auto after = d.files.ListFolder({"TILES"});
  ASSERT_TRUE(after && after->size() == 1);
  EXPECT_GT((*after)[0].modifiedNs, (*before)[0].modifiedNs);
}

TEST(HostDriveChanges, SeesFoldersRenamedAndReplacedAtOnce) {
  ChangingDrive d;
  d.folder.Write("world/drive/tiles/grass.grh", "grass");
  d.folder.Write("outside/grass.grh", "outside");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "grass");
  fs::rename(d.root / "tiles", d.root / "pics");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "path not found");
  EXPECT_EQ(d.Open({"PICS", "GRASS.GRH"}), "grass");
  // A folder replaced by a link that leads out of the root is not followed.
  fs::rename(d.root / "pics", d.root / "old");
  fs::create_directory_symlink(d.folder.Path() / "outside", d.root / "pics");
  EXPECT_EQ(d.Open({"PICS", "GRASS.GRH"}), "path not found");
  EXPECT_EQ(d.Open({"OLD", "GRASS.GRH"}), "grass");
}

TEST(HostDriveChanges, SeesAFolderOfASmallerSpellingAtOnce) {
  ChangingDrive d;
  d.folder.Write("world/drive/tiles/grass.grh", "lower folder");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "lower folder");
  // Read again through the folders kept, then a smaller spelling of the folder turns up beside
  // it: the very next open goes through the new one, and through the old one once it is gone.
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "lower folder");
  d.folder.Write("world/drive/TILES/grass.grh", "upper folder");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "upper folder");
  fs::remove_all(d.root / "TILES");
  EXPECT_EQ(d.Open({"TILES", "GRASS.GRH"}), "lower folder");
}

TEST(HostDriveChanges, SeesTheTargetOfALinkChangeAtOnce) {
  ChangingDrive d;
  d.folder.Write("world/drive/tiles/grass.grh", "grass");
  fs::create_symlink("tiles/grass.grh", d.root / "alias.grh");
  EXPECT_EQ(d.Open({"ALIAS.GRH"}), "grass");
  // The link's own folder does not change; only the folder of its target does.
  fs::remove(d.root / "tiles" / "grass.grh");
  EXPECT_EQ(d.Open({"ALIAS.GRH"}), "file not found");
  d.folder.Write("world/drive/tiles/grass.grh", "again");
  EXPECT_EQ(d.Open({"ALIAS.GRH"}), "again");
}

TEST(HostDriveChanges, SeesTheRootAndTheFoldersAboveItChangeAtOnce) {
  ChangingDrive d;
  d.folder.Write("world/drive/map.txt", "first");
  EXPECT_EQ(d.Open({"MAP.TXT"}), "first");
  // The root moved away and another folder put in its place.
  fs::rename(d.root, d.folder.Path() / "world" / "moved");
  d.folder.Write("world/drive/map.txt", "second");
  EXPECT_EQ(d.Open({"MAP.TXT"}), "second");
  // A folder above the root renamed: the root's path names nothing any more.
  fs::rename(d.folder.Path() / "world", d.folder.Path() / "elsewhere");
  EXPECT_EQ(d.Open({"MAP.TXT"}), "path not found");
  fs::rename(d.folder.Path() / "elsewhere", d.folder.Path() / "world");
  EXPECT_EQ(d.Open({"MAP.TXT"}), "second");
}

TEST(HostDriveChanges, SeesFilesWrittenThroughTheDriveAtOnce) {
  ChangingDrive d;
  EXPECT_EQ(d.Open({"TILE.LST"}), "file not found");
  ASSERT_TRUE(d.files.WriteFile({"TILE.LST"}, "one"));
  EXPECT_EQ(d.Open({"TILE.LST"}), "one");
  ASSERT_TRUE(d.files.WriteFile({"TILE.LST"}, "two"));
  EXPECT_EQ(d.Open({"TILE.LST"}), "two");
}

}  // namespace
}  // namespace wander::platform

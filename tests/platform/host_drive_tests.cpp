// Tests of drive C on a host folder: case-insensitive lookup, invisible names, containment.
#include "platform/host/host_drive.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_folder.hpp"

namespace wander::platform {
namespace {

namespace fs = std::filesystem;

// The whole content of an opened file, read through small reads.
std::string ReadAll(ByteSource& source) {
  std::string bytes;
  std::array<std::uint8_t, 7> chunk{};
  for (;;) {
    ReadResult result = source.Read(chunk);
    EXPECT_EQ(result.status, ReadStatus::Ok);
    if (result.count == 0) {
      return bytes;
    }
    bytes.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(result.count));
  }
}

// Drive C in the folder "drive" of a temporary folder, so that there is an outside to guard.
struct Drive {
  testing::TempFolder folder;
  fs::path root = folder.MakeFolder("drive");
  HostDriveFiles files{root};

  // The bytes of a file, or the refusal as text.
  std::string Open(const DosComponents& path) {
    OpenOutcome outcome = files.OpenForReading(path);
    if (outcome.source == nullptr) {
      switch (outcome.refusal) {
        case OpenRefusal::PathNotFound:
          return "path not found";
        case OpenRefusal::FileNotFound:
          return "file not found";
        case OpenRefusal::AccessDenied:
          return "access denied";
        case OpenRefusal::SharingViolation:
          return "sharing violation";
        case OpenRefusal::None:
          return "no source, no refusal";
      }
    }
    return ReadAll(*outcome.source);
  }
  std::vector<std::string> Names(const DosComponents& folderPath) {
    std::vector<std::string> names;
    std::vector<FolderEntry> entries = files.ListFolder(folderPath).value();
    for (const FolderEntry& entry : entries) {
      names.push_back(entry.name + (entry.isFolder ? "\\" : ""));
    }
    return names;
  }
};

TEST(IsVisibleDosName, AcceptsOnlyNamesTheRulesLeaveUnchanged) {
  struct Case {
    std::string_view name;
    bool visible;
  };
  const Case cases[] = {
      {"GRASS.GRH", true},
      {"grass.grh", true},
      {"Tile.lst", true},
      {"A", true},
      {"ABCDEFGH.IJK", true},
      {"A.B", true},
      {"a-b_c!~.$#@", true},
      {"\xE9t\xE9", true},
      {"", false},
      {".", false},
      {"..", false},
      {".hidden", false},
      {"ABCDEFGHI", false},
      {"waterfall.map", false},
      {"A.HTML", false},
      {"A.", false},
      {"A.B.C", false},
      {"my map.map", false},
      {"a+b", false},
      {"a,b", false},
      {"a;b", false},
      {"a=b", false},
      {"a[b]", false},
      {"a|b", false},
      {"a:b", false},
      {"a\"b", false},
      {"a<b>", false},
      {"a*", false},
      {"a?", false},
      {"a\\b", false},
      {"a\tb", false},
      {"a\x7f", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsVisibleDosName(c.name), c.visible) << c.name;
  }
}

TEST(HostDriveFiles, MatchesComponentsWithoutRegardToCase) {
  Drive d;
  d.folder.Write("drive/Gd/Wander/tiles/Grass.grh", "grass");
  d.folder.Write("drive/Gd/Wander/tile.lst", "list");
  struct Case {
    DosComponents path;
    std::string result;
  };
  const Case cases[] = {
      {{"GD", "WANDER", "TILES", "GRASS.GRH"}, "grass"},
      {{"GD", "WANDER", "TILE.LST"}, "list"},
      {{"GD", "WANDER", "TILES", "WATER.GRH"}, "file not found"},
      {{"GD", "WANDER", "TILES"}, "file not found"},  // a folder is not opened as a file
      {{}, "file not found"},
      {{"GD", "ELSEWHERE", "TILE.LST"}, "path not found"},
      {{"GD", "WANDER", "TILE.LST", "X"}, "path not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.Open(c.path), c.result) << c.path.back();
  }
}

TEST(HostDriveFiles, HidesNamesThatAreNotDosNames) {
  Drive d;
  d.folder.Write("drive/waterfall.map", "long");
  d.folder.Write("drive/.hidden", "dot");
  d.folder.Write("drive/my map.map", "blank");
  d.folder.Write("drive/a.b.c", "dots");
  d.folder.Write("drive/notes.text", "extension");
  d.folder.Write("drive/Longfolder/x.txt", "inside");
  d.folder.Write("drive/grass.map", "short");
  ASSERT_EQ(mkfifo((d.root / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(d.Names({}), (std::vector<std::string>{"GRASS.MAP"}));
  // The names the rules would make of the long ones do not reach them either.
  EXPECT_EQ(d.Open({"WATERFAL.MAP"}), "file not found");
  EXPECT_EQ(d.Open({"NOTES.TEX"}), "file not found");
  EXPECT_EQ(d.Open({"LONGFOLD.ER", "X.TXT"}), "path not found");
  // A named pipe is neither file nor folder: it is not there, and nothing waits on it.
  EXPECT_EQ(d.Open({"PIPE"}), "file not found");
}

TEST(HostDriveFiles, PicksTheSmallestOfNamesDifferingInCase) {
  Drive d;
  d.folder.Write("drive/Grass.grh", "mixed");
  d.folder.Write("drive/GRASS.GRH", "upper");
  d.folder.Write("drive/grass.grh", "lower");
  EXPECT_EQ(d.Open({"GRASS.GRH"}), "upper");
  EXPECT_EQ(d.Names({}), (std::vector<std::string>{"GRASS.GRH"}));
}

TEST(HostDriveFiles, KeepsEveryPathInsideTheRoot) {
  // Given a secret beside the drive's folder, links to it and to folders in and out of the root.
  Drive d;
  d.folder.Write("secret.txt", "secret");
  d.folder.Write("outside/x.txt", "outside");
  d.folder.Write("drive/tiles/grass.grh", "grass");
  fs::create_symlink(d.folder.Path() / "secret.txt", d.root / "out.txt");
  fs::create_symlink("../secret.txt", d.root / "rel.txt");
  fs::create_symlink(d.folder.Path() / "outside", d.root / "outdir");
  fs::create_symlink("..", d.root / "up");
  fs::create_symlink("tiles/grass.grh", d.root / "alias.grh");
  fs::create_symlink(d.root / "tiles", d.root / "pictures");
  fs::create_symlink("missing", d.root / "broken.txt");
  struct Case {
    DosComponents path;
    std::string result;
  };
  const Case cases[] = {
      {{"OUT.TXT"}, "file not found"},
      {{"REL.TXT"}, "file not found"},
      {{"OUTDIR", "X.TXT"}, "path not found"},
      {{"UP", "SECRET.TXT"}, "path not found"},
      {{"..", "SECRET.TXT"}, "path not found"},
      {{"BROKEN.TXT"}, "file not found"},
      {{"ALIAS.GRH"}, "grass"},
      {{"PICTURES", "GRASS.GRH"}, "grass"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.Open(c.path), c.result) << c.path.front();
  }
  EXPECT_EQ(d.Names({}), (std::vector<std::string>{"ALIAS.GRH", "PICTURES\\", "TILES\\"}));
  EXPECT_FALSE(d.files.ListFolder({"OUTDIR"}));
  EXPECT_FALSE(d.files.ListFolder({"UP"}));
  // Writing through a link that leads out, under the very name written, is refused, and the
  // secret stays as it was.
  fs::create_symlink(d.folder.Path() / "secret.txt", d.root / "LEAK.TXT");
  fs::create_symlink(d.folder.Path() / "made.txt", d.root / "MADE.TXT");
  EXPECT_FALSE(d.files.WriteFile({"LEAK.TXT"}, "overwritten"));
  EXPECT_FALSE(d.files.WriteFile({"MADE.TXT"}, "made"));
  EXPECT_FALSE(d.files.WriteFile({"OUTDIR", "X.TXT"}, "overwritten"));
  EXPECT_EQ(d.folder.Read("secret.txt"), "secret");
  EXPECT_EQ(d.folder.Read("outside/x.txt"), "outside");
  EXPECT_FALSE(fs::exists(d.folder.Path() / "made.txt"));
}

TEST(HostDriveFiles, NamesTheHostPathOfADosPathAsTheDriveFindsIt) {
  // Given host names in another case, a folder linked out of the root and a link loop,
  Drive d;
  d.folder.Write("outside/house.map", "outside");
  d.folder.Write("drive/Gd/wander/maps/Grass.map", "grass");
  fs::create_symlink(d.folder.Path() / "outside", d.root / "Gd" / "wander" / "tiles");
  fs::create_symlink("loop", d.root / "loop");
  const struct {
    DosComponents path;
    std::string hostPath;  // below the drive's folder
  } cases[] = {
      {{"GD", "WANDER", "MAPS", "GRASS.MAP"}, "Gd/wander/maps/Grass.map"},
      {{"GD", "WANDER", "MAPS", "HOUSE.MAP"}, "Gd/wander/maps/HOUSE.MAP"},
      // The link out is not followed: the names beyond it are the DOS names as they stand.
      {{"GD", "WANDER", "TILES", "HOUSE.MAP"}, "Gd/wander/TILES/HOUSE.MAP"},
      {{"LOOP", "X.TXT"}, "LOOP/X.TXT"},
      {{"GD", "WANDER"}, "Gd/wander"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.files.HostPathOf(c.path), (d.root / c.hostPath).string());
  }
}

TEST(HostDriveFiles, ListsFoldersWithKindAndModificationTime) {
  Drive d;
  d.folder.Write("drive/tiles/Water.grh", "w");
  d.folder.Write("drive/tiles/grass.GRH", "g");
  d.folder.MakeFolder("drive/tiles/chars");
  d.folder.SetModified("drive/tiles/Water.grh", 10);
  d.folder.SetModified("drive/tiles/grass.GRH", 20);
  std::vector<FolderEntry> entries = d.files.ListFolder({"TILES"}).value();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "CHARS");
  EXPECT_TRUE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, "GRASS.GRH");
  EXPECT_FALSE(entries[1].isFolder);
  EXPECT_EQ(entries[2].name, "WATER.GRH");
  EXPECT_EQ(entries[1].modifiedNs - entries[2].modifiedNs, 10'000'000'000);
  EXPECT_FALSE(d.files.ListFolder({"MISSING"}));
  EXPECT_FALSE(d.files.ListFolder({"TILES", "WATER.GRH"}));
  EXPECT_TRUE(d.files.ListFolder({}));
}

// A listing several reads of the host's listing long, with links among its names that lead
// back into the folder: every name is there once, and a link leads where it points.
TEST(HostDriveFiles, ListsAFolderOfManyNamesWithLinksIntoItselfWhole) {
  Drive d;
  constexpr int Files = 3000;
  for (int i = 0; i < Files; ++i) {
    d.folder.Write("drive/many/f" + std::to_string(i) + ".grh", "x");
  }
  d.folder.MakeFolder("drive/many/sub");
  d.folder.Write("drive/many/sub/in.grh", "in");
  for (int i = 0; i < 20; ++i) {
    fs::create_symlink("sub/in.grh", d.root / "many" / ("l" + std::to_string(i) + ".grh"));
  }
  std::vector<std::string> names = d.Names({"MANY"});
  EXPECT_EQ(names.size(), static_cast<std::size_t>(Files + 1 + 20));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(d.Open({"MANY", "L7.GRH"}), "in");
  EXPECT_EQ(d.Open({"MANY", "F2999.GRH"}), "x");
}

TEST(HostDriveFiles, WritesFilesByDosName) {
  Drive d;
  d.folder.Write("drive/gd/Tile.lst", "old");
  d.folder.MakeFolder("drive/gd/maps.dir");
  // An existing file is replaced under its own host name; a new one takes the DOS name.
  EXPECT_TRUE(d.files.WriteFile({"GD", "TILE.LST"}, "new"));
  EXPECT_EQ(d.folder.Read("drive/gd/Tile.lst"), "new");
  EXPECT_TRUE(d.files.WriteFile({"GD", "NEW.LST"}, ""));
  EXPECT_TRUE(fs::exists(d.root / "gd" / "NEW.LST"));
  EXPECT_EQ(d.Names({"GD"}), (std::vector<std::string>{"MAPS.DIR\\", "NEW.LST", "TILE.LST"}));
  EXPECT_FALSE(d.files.WriteFile({"GD", "MAPS.DIR"}, "x"));  // a folder
  EXPECT_FALSE(d.files.WriteFile({"NOWHERE", "X.LST"}, "x"));
  EXPECT_FALSE(d.files.WriteFile({"GD", "MY FILE.LST"}, "x"));  // it could not be seen
  EXPECT_FALSE(d.files.WriteFile({}, "x"));
}

TEST(HostDriveFiles, ReadsLargeFilesInPieces) {
  Drive d;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    bytes += static_cast<char>(i % 251);
  }
  d.folder.Write("drive/big.dat", bytes);
  EXPECT_EQ(d.Open({"BIG.DAT"}), bytes);
}

TEST(HostDriveFiles, RefusesFilesTheHostWillNotOpen) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "file permissions do not bind the superuser";
  }
  Drive d;
  d.folder.Write("drive/locked.dat", "x");
  fs::permissions(d.root / "locked.dat", fs::perms::none);
  EXPECT_EQ(d.Open({"LOCKED.DAT"}), "access denied");
}

TEST(HostDriveFiles, TreatsAMissingRootAsAnEmptyDrive) {
  testing::TempFolder folder;
  HostDriveFiles files(folder.Path() / "missing");
  EXPECT_EQ(files.OpenForReading({"TILE.LST"}).refusal, OpenRefusal::PathNotFound);
  EXPECT_FALSE(files.ListFolder({}));
  EXPECT_FALSE(files.WriteFile({"TILE.LST"}, "x"));
}

}  // namespace
}  // namespace wander::platform

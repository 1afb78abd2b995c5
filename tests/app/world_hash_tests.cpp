// The world's hash: the same for the same files however they were found, another for any change
// of a world file, and blind to the files the game writes or the host keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/common/world_hash.hpp"

namespace wander::app {
namespace {

TEST(WorldHash, NamesTheFilesNotTheirOrderOrTheTileListOrDotFiles) {
  std::string base = WorldHash({{"maps/a.map", "1"}, {"tiles/g.grh", "xy"}});
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base, WorldHash({{"tiles/g.grh", "xy"}, {"maps/a.map", "1"}}));
  EXPECT_EQ(base, WorldHash({{"tiles/g.grh", "xy"},
                             {"maps/a.map", "1"},
                             {"TILE.LST", "g.grh"},
                             {".wander/tiles", "x"},
                             {"maps/.keep", ""}}));
  // A changed byte, a moved byte between files, a renamed file: another world.
  EXPECT_NE(base, WorldHash({{"maps/a.map", "2"}, {"tiles/g.grh", "xy"}}));
  EXPECT_NE(base, WorldHash({{"maps/a.map", "1x"}, {"tiles/g.grh", "y"}}));
  EXPECT_NE(base, WorldHash({{"maps/b.map", "1"}, {"tiles/g.grh", "xy"}}));
  EXPECT_FALSE(IsWorldFile("tile.lst"));
  EXPECT_TRUE(IsWorldFile("maps/tile.lst"));
  EXPECT_FALSE(IsWorldFile(".git/config"));
}

TEST(WorldHash, OfAFolderIsOfItsFiles) {
  auto folder = std::filesystem::path(testing::TempDir()) / "world_hash_folder";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "maps");
  std::filesystem::create_directories(folder / ".git");
  std::ofstream(folder / "maps/a.map") << "1";
  std::ofstream(folder / "tile.lst") << "whatever";
  std::ofstream(folder / ".git/config") << "x";
  auto hash = WorldFolderHash(folder);
  ASSERT_TRUE(hash) << hash.error();
  EXPECT_EQ(*hash, WorldHash({{"maps/a.map", "1"}}));
  EXPECT_FALSE(WorldFolderHash(folder / "missing"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wander::app

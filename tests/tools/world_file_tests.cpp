// wander-tools pack, and the world file played: for every fixture world, broken ones included,
// the file plays as the folder does (exit status, state, frame), and a tool reads it as the
// folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/common/world_hash.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::FixtureWorld;
using testing::ProcessResult;
using testing::RunProgram;
using testing::TempFolder;

// Sets a file's time to 2020-01-01 plus the given nanoseconds.
void SetNanoseconds(const fs::path& file, std::int64_t nanoseconds) {
  // Splits the offset into whole seconds and a remainder, because utimensat rejects a tv_nsec
  // outside 0..999,999,999. 250'000'070 adds no second and leaves 250,000,070 ns. The offset must
  // not be negative, since the remainder would then be negative too.
  timespec times[2] = {};
  times[0].tv_sec = static_cast<time_t>(1577836800 + nanoseconds / 1'000'000'000);
  times[0].tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
  // Index 0 is the access time and index 1 the modification time; both get the same value.
  times[1] = times[0];
  // ASSERT_EQ returns from this helper only, so a case goes on after a failure here, though the
  // test is marked failed.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// A small world of three tiles and two maps joined by a portal; each case breaks it its own way.
void SmallWorld(FixtureWorld& world) {
  world.AddTile("grass", 20);
  world.AddTile("wall", 40, "1");
  world.AddTile("water", 60);
  world.WriteMap("grass", 1, {{{7, 8}, "2"}, {{8, 9}, "3"}});
  world.WriteMap("lake", 3);
  // Each map's section opens with // and its name and closes with a line of two backslashes. The
  // one portal leads from grass to lake; lake's own section is empty.
  world.WritePortals("//grass\n8,9,lake,NOSTAY\n\\\\\n//lake\n\\\\\n");
}

// One fixture world: make fills an empty world, keys are played on both the folder and the packed
// file, and name serves as pack's --name and, made into an identifier, as the test's name.
struct WorldCase {
  const char* name;
  std::function<void(FixtureWorld&)> make;
  const char* keys;
};

// The broken cases call SmallWorld first and then spoil one thing, since the call would otherwise
// write the good file over the damage.
const WorldCase Cases[] = {
    {"bundled",
     [](FixtureWorld& world) { testing::CopyDrive(testing::BundledDriveC(), world.DriveC()); },
     "right,right,right,right,right,right,right,up,up,up,up,esc"},
    {"small", SmallWorld, "up,right,esc"},
    {"missing file",
     [](FixtureWorld& world) {
       SmallWorld(world);
       fs::remove(world.GameFolder() / "boundary.lst");
     },
     "up,esc"},
    {"bad map",
     [](FixtureWorld& world) {
       SmallWorld(world);
       world.WriteFile("maps/lake.map", testing::CrLf("1\n2\n"));
     },
     "right,esc"},
    {"bad portal table",
     [](FixtureWorld& world) {
       SmallWorld(world);
       // The portal line has two fields where SmallWorld's has four, and the closing backslash
       // line is left out.
       world.WritePortals("//grass\n8,9\n");
     },
     "right,esc"},
    {"line ends",
     [](FixtureWorld& world) {
       SmallWorld(world);
       // The same table as SmallWorld's, but handed to WriteFile without CrLf, so its lines end in
       // a bare \n.
       world.WriteFile("portal.dat", "//grass\n8,9,lake,NOSTAY\n\\\\\n//lake\n\\\\\n");
     },
     "right,esc"},
    {"tiles a fraction of a second apart",
     [](FixtureWorld& world) {
       // The times are set after this call because writing a tile would give it a new time.
       SmallWorld(world);
       // Water oldest, then wall a quarter second later, then grass 50 ns after wall: finer
       // than a world file's times, so only world.json's tile order keeps them apart.
       SetNanoseconds(world.GameFolder() / "tiles/water.grh", 0);
       SetNanoseconds(world.GameFolder() / "tiles/wall.grh", 250'000'020);
       SetNanoseconds(world.GameFolder() / "tiles/grass.grh", 250'000'070);
     },
     "up,right,left,down,esc"},
};

class PackedWorlds : public ::testing::TestWithParam<WorldCase> {
 protected:
  // The programs started by the test inherit this variable, so the worlds the game unpacks land
  // under data and not in the user's own data folder.
  void SetUp() override { ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  // Plays one world headless and leaves its state and frame in out as tag.json and tag.png, so two
  // runs need different tags. The world is either an option with its folder or the file alone. The
  // clock is fixed so that the time of day cannot make two frames differ.
  ProcessResult Play(const std::vector<std::string>& world, const std::string& keys,
                     const std::string& tag) {
    std::vector<std::string> args = {WANDER_BINARY,  "--headless",
                                     "--keys",       keys,
                                     "--clock",      "21:30:00.00",
                                     "--state",      (out.Path() / (tag + ".json")).string(),
                                     "--screenshot", (out.Path() / (tag + ".png")).string()};
    args.insert(args.end(), world.begin(), world.end());
    return RunProgram(args);
  }

  TempFolder data;
  TempFolder out;
};

TEST_P(PackedWorlds, TheFilePlaysAsTheFolderAndCheckReadsItAsTheFolder) {
  const WorldCase& c = GetParam();
  FixtureWorld world;
  c.make(world);
  // The file goes to out, apart from the game folder, so that pack does not find its own output
  // among the files it reads.
  std::string file = (out.Path() / "world.wander").string();
  ProcessResult pack = RunProgram({WANDER_TOOLS_BINARY, "pack", "--game-dir",
                                   world.GameFolder().string(), "-o", file, "--name", c.name});
  // Without --strict, pack has to succeed for the broken worlds too.
  ASSERT_EQ(pack.exitStatus, 0) << pack.output << pack.errors;

  ProcessResult folder = Play({"--game-dir", world.GameFolder().string()}, c.keys, "folder");
  ProcessResult packed = Play({file}, c.keys, "file");
  // The two runs are compared with each other and not with 0, since a broken world may rightly end
  // in an error. Only the standard output has to match; the errors are just shown on failure.
  EXPECT_EQ(packed.exitStatus, folder.exitStatus) << packed.errors;
  EXPECT_EQ(packed.output, folder.output);
  EXPECT_EQ(out.Read("file.json"), out.Read("folder.json"));
  // Keeps the comparison above from passing on two empty states.
  EXPECT_FALSE(out.Read("folder.json").empty());
  EXPECT_EQ(out.Read("file.png"), out.Read("folder.png"));

  ProcessResult checkFolder =
      RunProgram({WANDER_TOOLS_BINARY, "check", "--game-dir", world.GameFolder().string()});
  ProcessResult checkFile = RunProgram({WANDER_TOOLS_BINARY, "check", "--game-dir", file});
  EXPECT_EQ(checkFile.exitStatus, checkFolder.exitStatus) << checkFile.errors;
  EXPECT_EQ(checkFile.output, checkFolder.output);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PackedWorlds, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<WorldCase>& param) {
                           // GoogleTest allows only letters, digits and underscores here, so "bad
                           // map" becomes "bad_map". Names must still differ after this change.
                           std::string name;
                           for (char c : std::string(param.param.name)) {
                             // isalnum is undefined for negative values, which a plain char can
                             // hold, hence the cast.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

class Pack : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  TempFolder data;
  TempFolder out;
};

TEST_F(Pack, SourcesPackIntoTheWorldTheirBuildMakesWithItsWordsTileOrderAndHash) {
  // Given the bundled world's sources, and the world the build made of them.
  std::string fromSources = (out.Path() / "sources.wander").string();
  ProcessResult packed =
      RunProgram({WANDER_TOOLS_BINARY, "pack", WANDER_SOURCE_DIR "/data/world", "-o", fromSources,
                  "--name", "Bundled", "--author", "Us", "--licence", "CC0", "--world-version", "2",
                  "--description", "The lake"});
  ASSERT_EQ(packed.exitStatus, 0) << packed.errors;
  // With -p, unzip writes just the entry's bytes to standard output, so the output parses as JSON
  // as it stands.
  ProcessResult info = RunProgram({"/usr/bin/unzip", "-p", fromSources, "world.json"});
  ASSERT_EQ(info.exitStatus, 0) << info.errors;
  nlohmann::json json = nlohmann::json::parse(info.output);
  EXPECT_EQ(json["format"], "wander-world");
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["name"], "Bundled");
  EXPECT_EQ(json["author"], "Us");
  EXPECT_EQ(json["licence"], "CC0");
  EXPECT_EQ(json["worldVersion"], "2");
  EXPECT_EQ(json["description"], "The lake");
  auto hash = app::WorldFolderHash(testing::BundledDriveC() / "gd" / "wander");
  // Stops the test here because the next line dereferences the hash.
  ASSERT_TRUE(hash);
  EXPECT_EQ(json["hash"], *hash);
  // The order is the game's: its tile.lst from the build, name by name.
  ASSERT_FALSE(json["tileOrder"].empty());
  EXPECT_EQ(json["tileOrder"][0], "GRASS.GRH");
  EXPECT_EQ(RunProgram({"/usr/bin/unzip", "-tq", fromSources}).exitStatus, 0);
  // -Z1 lists one entry name per line, which is why the search below includes the newline.
  ProcessResult listing = RunProgram({"/usr/bin/unzip", "-Z1", fromSources});
  EXPECT_NE(listing.output.find("cover.png\n"), std::string::npos) << listing.output;
}

TEST_F(Pack, StrictRefusesErrorsAndAGameFileNamedLikeTheNotesIsRefused) {
  FixtureWorld broken;
  SmallWorld(broken);
  fs::remove(broken.GameFolder() / "boundary.lst");
  std::string file = (out.Path() / "w.wander").string();
  ProcessResult strict = RunProgram({WANDER_TOOLS_BINARY, "pack", "--game-dir",
                                     broken.GameFolder().string(), "-o", file, "--strict"});
  EXPECT_EQ(strict.exitStatus, 1);
  // The problem found is expected on standard output, the refusal that names --strict on standard
  // error.
  EXPECT_NE(strict.output.find("boundary.lst"), std::string::npos) << strict.output;
  EXPECT_NE(strict.errors.find("--strict"), std::string::npos) << strict.errors;
  EXPECT_FALSE(fs::exists(file));

  // The odd capitals check that the name world.json is matched without regard to case. The same
  // output path serves every round, as each refusal must leave no file there.
  for (const char* name : {"World.JSON", "cover.png"}) {
    FixtureWorld world;
    SmallWorld(world);
    world.WriteFile(name, "mine");
    ProcessResult refused = RunProgram(
        {WANDER_TOOLS_BINARY, "pack", "--game-dir", world.GameFolder().string(), "-o", file});
    EXPECT_EQ(refused.exitStatus, 1) << name;
    EXPECT_NE(refused.errors.find("cannot be carried"), std::string::npos) << refused.errors;
    EXPECT_FALSE(fs::exists(file)) << name;
  }
}

TEST_F(Pack, AWorldTheGameCannotDrawIsPackedWithoutACoverAndSaysSo) {
  FixtureWorld world;
  SmallWorld(world);
  fs::remove(world.GameFolder() / "maps/grass.map");
  std::string file = (out.Path() / "w.wander").string();
  ProcessResult packed = RunProgram(
      {WANDER_TOOLS_BINARY, "pack", "--game-dir", world.GameFolder().string(), "-o", file});
  // A missing cover is a remark on standard error and not a failure, so the status stays 0.
  EXPECT_EQ(packed.exitStatus, 0) << packed.errors;
  EXPECT_NE(packed.errors.find("no cover.png"), std::string::npos) << packed.errors;
  ProcessResult listing = RunProgram({"/usr/bin/unzip", "-Z1", file});
  EXPECT_EQ(listing.output.find("cover.png"), std::string::npos) << listing.output;
}

TEST_F(Pack, StartsAtTheSameTimeAgreeOnOneUnpackedFolder) {
  FixtureWorld world;
  SmallWorld(world);
  std::string file = (out.Path() / "w.wander").string();
  ASSERT_EQ(RunProgram({WANDER_TOOLS_BINARY, "pack", "--game-dir", world.GameFolder().string(),
                        "-o", file})
                .exitStatus,
            0);
  // Given eight games started together on the file, each writing its state.
  std::string script =
      "for n in 1 2 3 4 5 6 7 8; do \"$1\" --headless \"$2\" --keys up,esc --state \"$3/$n.json\" "
      "& done; wait";
  ProcessResult runs =
      RunProgram({"/bin/sh", "-c", script, "sh", WANDER_BINARY, file, out.Path().string()});
  // A bare wait exits with 0 whatever its jobs returned, so a failed game has to show in the
  // errors and state files checked next.
  ASSERT_EQ(runs.exitStatus, 0) << runs.errors;
  EXPECT_EQ(runs.errors, "");
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(out.Read(std::to_string(n) + ".json"), out.Read("1.json")) << n;
  }
  EXPECT_FALSE(out.Read("1.json").empty());
  // Counts every entry under worlds, so a second copy or a leftover from a run that lost the race
  // would fail the test.
  int folders = 0;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(data.Path() / "wander" / "worlds")) {
    EXPECT_EQ(entry.path().filename().string().size(), 64u) << entry.path();
    ++folders;
  }
  EXPECT_EQ(folders, 1);
}

TEST_F(Pack, AWorldArgumentWithDriveCOrGameDirIsAnOptionsError) {
  FixtureWorld world;
  SmallWorld(world);
  ProcessResult both = RunProgram({WANDER_BINARY, "--headless", world.GameFolder().string(),
                                   "--game-dir", world.GameFolder().string()});
  // Both arguments name the same folder, so it is the combination that is refused, not a conflict
  // between two worlds.
  EXPECT_EQ(both.exitStatus, 2);
  // By shape: a folder that holds GD is a drive C, any other folder a game folder.
  for (const fs::path& named : {world.DriveC(), world.GameFolder()}) {
    ProcessResult run = RunProgram({WANDER_BINARY, "--headless", named.string(), "--keys", "esc"});
    EXPECT_EQ(run.exitStatus, 0) << named << run.errors << run.output;
  }
}

}  // namespace
}  // namespace wander::tools

// World files: the zip writer read back, hostile files refused in one line, the tile order kept
// by the times of the unpacked files, and the folder of a hash unpacked once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/world_file.hpp"
#include "app/common/world_hash.hpp"
#include "app/common/world_info.hpp"
#include "platform/zip/zip_directory.hpp"
#include "platform/zip/zip_entry.hpp"
#include "platform/zip/zip_writer.hpp"
#include "support/temp_folder.hpp"

namespace wander::app {
namespace {

namespace fs = std::filesystem;
namespace zip = platform::zip;
using testing::TempFolder;

// 2020-01-01 00:00:00 UTC in 100 ns steps.
constexpr std::int64_t Base = 1577836800LL * 10'000'000;

// Tests the zip writer and reader in memory, then OpenWorldFile, which takes an archive on disk
// and unpacks it into a folder named by the hash of its content. The small world of Files goes
// through WriteZipArchive and is looked for again under XDG_DATA_HOME, which the fixture points to
// a fresh folder for each test. Times are whole numbers of 100 ns steps throughout, so one given
// to the writer can be compared exactly with the one found on disk.
std::int64_t TimeOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  // A second is 10,000,000 steps, and dividing the nanoseconds by 100 drops what is finer than a
  // step.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 10'000'000 +
         status.st_mtim.tv_nsec / 100;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The data folder of a test of its own, as XDG_DATA_HOME.
class WorldFiles : public ::testing::Test {
 protected:
  // The last argument replaces a value the variable already has, so a test never unpacks into the
  // user's own data folder. It must be set before OpenWorldFile is called.
  void SetUp() override { ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  // The archive goes to a folder apart from the data folder, so what is found under data was put
  // there by the unpacking. Packing again under the same name reuses the path.
  fs::path Pack(const std::vector<zip::ZipSource>& files, const std::string& name = "w.wander") {
    return out.Write(name, zip::WriteZipArchive(files));
  }

  TempFolder data;
  TempFolder out;
};

// A small game folder's files: three tiles and a map, each with a time of its own.
std::vector<zip::ZipSource> Files(std::int64_t step = 10'000'000) {
  // The step is the distance between the tiles' times: 0 gives them all the same time and a
  // negative one reverses their order. The map keeps its own time of Base + 7 whatever the step
  // is.
  static const std::string map(1000, '1');
  return {{"tiles/a.grh", "tile a", Base},
          {"tiles/b.grh", "tile b", Base + step},
          {"TILES/c.GRH", "tile c", Base + 2 * step},
          {"maps/grass.map", map, Base + 7}};
}

TEST(ZipWriter, WritesWhatTheReaderReadsBackWithTimesTo100nsDeflatingOnlyWhatShrinks) {
  // Bytes that deflate cannot shrink.
  std::mt19937 random(27);
  // The generator has a fixed seed and its sequence is set by the C++ standard, so the noise is
  // the same on every run.
  std::string noise;
  for (int i = 0; i < 4096; ++i) {
    noise += static_cast<char>(random() & 0xFF);
  }
  const std::string map(5000, '1');
  // Offsets of one and three steps would be lost in the classic zip time field, which counts in
  // two seconds, so they show that the finer time is written and read.
  std::vector<zip::ZipSource> files = {{"maps/grass.map", map, Base + 1},
                                       {"tiles/noise.grh", noise, Base - 3},
                                       {"empty.txt", "", 0}};
  std::string archive = zip::WriteZipArchive(files);

  auto entries = zip::ReadZipDirectory(archive);
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 3u);
  // Only the run of equal characters shrinks; the noise and the empty file are stored as they are.
  const zip::Method methods[] = {zip::Method::Deflated, zip::Method::Stored, zip::Method::Stored};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const zip::ZipEntry& entry = (*entries)[i];
    EXPECT_EQ(entry.path, files[i].path);
    EXPECT_EQ(entry.method, methods[i]) << entry.path;
    EXPECT_EQ(entry.modified100ns, files[i].modified100ns) << entry.path;
    auto bytes = zip::ReadZipEntry(archive, entry);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, files[i].bytes) << entry.path;
  }
  EXPECT_LT((*entries)[0].packedSize, 100u);
}

TEST(ZipWriter, ADamagedEntryIsRefusedByItsChecksumOrItsStream) {
  const std::string map(5000, '1');
  std::string archive = zip::WriteZipArchive({{"maps/grass.map", map, Base}});
  auto entries = zip::ReadZipDirectory(archive);
  ASSERT_TRUE(entries);
  const zip::ZipEntry& entry = entries->front();
  std::string flipped = archive;
  // Changes the second packed byte and leaves the directory alone, so the entry still describes
  // the archive. Either the stream or the checksum may notice it, so only the entry's name is
  // looked for in the message.
  flipped[entry.dataOffset + 1] ^= 0x55;
  auto damaged = zip::ReadZipEntry(flipped, entry);
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error().find("\"maps/grass.map\""), std::string::npos) << damaged.error();
  // An entry that claims more bytes than its stream gives.
  zip::ZipEntry longer = entry;
  // Here the archive is intact and only the expected size is wrong, so the reader has to compare
  // it with what the stream yields.
  longer.size += 1;
  EXPECT_FALSE(zip::ReadZipEntry(archive, longer));
}

TEST_F(WorldFiles, APlainZipUnpacksOnceUnderItsHashWithEveryEntrysTime) {
  fs::path file = Pack(Files(3));  // tiles 300 ns apart
  auto opened = OpenWorldFile(file);
  ASSERT_TRUE(opened) << opened.error();
  // The archive has no world.json, so there is no information to return.
  EXPECT_FALSE(opened->info);
  EXPECT_EQ(opened->gameFolder, data.Path() / "wander" / "worlds" / opened->hash);
  std::vector<WorldHashFile> hashed;
  // The archive was packed with a step of 3 and these files have the default step, yet the hash
  // must be equal: times do not count in it, only paths and bytes.
  for (const zip::ZipSource& source : Files()) {
    hashed.push_back({source.path, source.bytes});
  }
  EXPECT_EQ(opened->hash, WorldHash(hashed));
  for (const zip::ZipSource& source : Files(3)) {
    EXPECT_EQ(TimeOf(opened->gameFolder / source.path), source.modified100ns) << source.path;
  }
  // Opened again, the same folder, not made anew.
  fs::remove(opened->gameFolder / "maps" / "grass.map");
  auto again = OpenWorldFile(file);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->gameFolder, opened->gameFolder);
  EXPECT_FALSE(fs::exists(again->gameFolder / "maps" / "grass.map"));
}

TEST_F(WorldFiles, AnUnpackCutOffMidwayIsMadeAgain) {
  fs::path file = Pack(Files());
  auto opened = OpenWorldFile(file);
  ASSERT_TRUE(opened);
  // Given a folder of the hash without its mark: a start killed while unpacking.
  fs::remove(opened->gameFolder / ".wander-copy-complete");
  fs::remove(opened->gameFolder / "maps" / "grass.map");
  auto again = OpenWorldFile(file);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(fs::exists(again->gameFolder / "maps" / "grass.map"));
}

TEST_F(WorldFiles, TimesRewrittenByAnotherToolAreSetSoThatTheListingGivesTheTileOrder) {
  // Given world.json's order c, a, b and entries that all bear one time, then the same files
  // (so the same folder, unpacked before) in the wrong order.
  WorldInfo info;
  info.tileOrder = {"C.GRH", "A.GRH", "B.GRH"};
  // A step of -5 puts b at Base - 5 and c at Base - 10, which lists as c, b, a instead of c, a, b.
  // The bytes are unchanged, so the second round meets the folder of the first and must still end
  // in the right order.
  for (std::int64_t step : {std::int64_t{0}, std::int64_t{-5}}) {
    std::vector<zip::ZipSource> files = Files(step);
    std::string json = WorldInfoJson(info);
    files.push_back({"world.json", json, Base});
    auto opened = OpenWorldFile(Pack(files));
    ASSERT_TRUE(opened) << opened.error();
    std::int64_t c = TimeOf(opened->gameFolder / "TILES/c.GRH");
    std::int64_t a = TimeOf(opened->gameFolder / "tiles/a.grh");
    std::int64_t b = TimeOf(opened->gameFolder / "tiles/b.grh");
    EXPECT_LT(c, a) << "step " << step;
    EXPECT_LT(a, b) << "step " << step;
    // The file is read for its order but does not become part of the game folder.
    EXPECT_FALSE(fs::exists(opened->gameFolder / "world.json"));
  }
}

TEST_F(WorldFiles, HostileOrDamagedFilesAreRefusedInOneLineAndUnpackNothing) {
  std::string good = zip::WriteZipArchive(Files());
  std::string badCrc = good;
  // Six bytes do not shrink, so they are stored and can be found in the archive as plain text. The
  // new letter keeps the length, so only the checksum no longer fits.
  badCrc[good.find("tile a")] = 'T';
  WorldInfo wrongHash;
  wrongHash.hash = std::string(64, '0');
  // Adds the given world.json to files that are otherwise good, so a refusal can come only from
  // that text.
  auto withInfo = [](std::string json) {
    std::vector<zip::ZipSource> files = Files();
    files.push_back({"world.json", std::move(json), Base});
    return zip::WriteZipArchive(files);
  };
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not a zip", "PK no archive at all", "not a .zip archive"},
      {"cut short", good.substr(0, good.size() / 2), "not a .zip archive"},
      {"checksum", badCrc, "checksum"},
      {"climbs", zip::WriteZipArchive({{"../evil.map", "x", Base}}), "climbs out"},
      {"absolute", zip::WriteZipArchive({{"/etc/evil", "x", Base}}), "absolute path"},
      {"json", withInfo("{not json"), "not a JSON object"},
      {"format", withInfo(R"({"format": "other", "version": 1})"), "format"},
      {"version", withInfo(R"({"format": "wander-world", "version": 2})"), "version 2"},
      {"tile order", withInfo(R"({"format": "wander-world", "version": 1, "tileOrder": [1]})"),
       "tileOrder"},
      {"hash", withInfo(WorldInfoJson(wrongHash)), "hash"},
  };
  for (const auto& c : cases) {
    auto opened = OpenWorldFile(out.Write(std::string(c.name) + ".wander", c.bytes));
    ASSERT_FALSE(opened) << c.name;
    EXPECT_NE(opened.error().find(c.message), std::string::npos)
        << c.name << ": " << opened.error();
    EXPECT_EQ(opened.error().find('\n'), std::string::npos) << c.name;
  }
  // The folder may be absent or empty, but a partly unpacked world must not be left in it.
  EXPECT_TRUE(!fs::exists(data.Path() / "wander" / "worlds") ||
              fs::is_empty(data.Path() / "wander" / "worlds"));
}

TEST_F(WorldFiles, DotFilesTheTileListAndTheCoverAreNeverUnpacked) {
  // Given an archive that carries host notes (a completion mark among them), a tile list and a
  // cover.
  std::vector<zip::ZipSource> files = Files();
  files.push_back({".wander-copy-complete", "forged\n", Base});
  files.push_back({".git/config", "x", Base});
  files.push_back({"TILE.LST", "A.GRH\r\n", Base});
  files.push_back({"Cover.PNG", "png", Base});
  auto opened = OpenWorldFile(Pack(files));
  ASSERT_TRUE(opened) << opened.error();
  // The text shows whose mark it is: the unpacking writes its own, and the archive's "forged"
  // never reaches the disk.
  EXPECT_EQ(ReadAll(opened->gameFolder / ".wander-copy-complete"), "complete\n");
  // Cover.PNG is in mixed case here, so the check of names cannot depend on small letters.
  for (const char* left : {".git", "TILE.LST", "Cover.PNG"}) {
    EXPECT_FALSE(fs::exists(opened->gameFolder / left)) << left;
  }
}

}  // namespace
}  // namespace wander::app

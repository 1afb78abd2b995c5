// Tests of "wander-tools build" and of the bundled world it writes: reproducible bytes, tile order
// by date, complete maps and portal table, and the source checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using wander::testing::TempFolder;

// Runs the world builder as a separate program and judges it by its exit status, its standard
// error and the bytes it leaves in the game folder. One fixture builds the bundled sources once
// and lets its tests read the shared result; the other writes a tiny source world for each test,
// which changes a file and builds. Helpers cut the CR LF files into lines, which the tests then
// index directly, a map cell by row times 20 plus column. Output can be read only after a build
// has succeeded.
const fs::path Builder = fs::path(WANDER_BUILD_DIR) / "tools" / "wander_tools" / "wander-tools";
const fs::path WorldSources = fs::path(WANDER_SOURCE_DIR) / "data" / "world";

struct BuildOutcome {
  // The raw result of std::system, which is a wait status and not the exit code, so compare it
  // with 0 only.
  int status = 0;
  std::string errors;
};

// Runs the builder from a source folder into a game folder; its standard error is returned.
BuildOutcome RunBuilder(const fs::path& source, const fs::path& out) {
  // The file lies beside the game folder, not in it, so it never shows up in a Snapshot and does
  // not make the folder exist when the builder writes nothing. The parent must exist already,
  // since the shell opens this file before it starts the builder.
  fs::path errors = out.parent_path() / "build.err";
  // The single quotes keep a path with spaces in one piece, so the folders passed in must have no
  // single quote in their names.
  std::string command = Builder.string() + " build '" + source.string() + "' --game-dir '" +
                        out.string() + "' >/dev/null 2>'" + errors.string() + "'";
  BuildOutcome outcome;
  outcome.status = std::system(command.c_str());
  std::ifstream in(errors);
  outcome.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

// Binary mode keeps CR LF as it is. A file that cannot be opened gives an empty string, which the
// callers notice by its size or content.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below a folder, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // The map sorts by path, so two snapshots compare equal whatever order the folders are walked
  // in. File times are not part of it, which is why TilesByDate is checked apart.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
    }
  }
  return files;
}

// The lines of a file that ends every line with CR LF; a line end of another kind fails.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // For "0\r\n1\r\n" the ends found are 1 and 4 and start moves 0, 3, 6, which gives "0" and
    // "1". An empty file gives no lines.
    auto end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
    // EXPECT only records the failure and goes on, and ASSERT cannot be used in a function that
    // returns a value, so the loop has to be left by hand.
    if (end == std::string::npos) {
      break;
    }
    std::string line = bytes.substr(start, end - start);
    // The search stops at the first CR LF pair, so a CR or LF standing alone before it ends up
    // inside the line and is caught here.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The tile file names of a game folder, oldest first, as the game's listing orders them.
std::vector<std::string> TilesByDate(const fs::path& game) {
  std::vector<std::pair<fs::file_time_type, std::string>> tiles;
  for (const auto& entry : fs::directory_iterator(game / "tiles")) {
    if (entry.is_regular_file()) {
      tiles.emplace_back(entry.last_write_time(), entry.path().filename().string());
    }
  }
  // Pairs sort by time first and by name when times are equal. The walk above does not go into
  // subfolders, so the sprites in chars are left out.
  std::sort(tiles.begin(), tiles.end());
  std::vector<std::string> names;
  for (const auto& [time, name] : tiles) {
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> ManifestOrder() {
  std::vector<std::string> names;
  std::istringstream in(ReadAll(WorldSources / "tiles.manifest"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    // Blank lines and # remarks are passed over and only the first word counts: "grass 0" gives
    // "grass.grh".
    if (words >> name && name[0] != '#') {
      names.push_back(name + ".grh");
    }
  }
  return names;
}

// The sections of portal.dat: map name (as written after "//") to its body lines.
std::map<std::string, std::vector<std::string>> PortalSections(const std::string& bytes) {
  std::map<std::string, std::vector<std::string>> sections;
  // Null between sections, otherwise the list being filled. Adding to a std::map does not move its
  // elements, so the pointer stays valid as more sections come in.
  std::vector<std::string>* body = nullptr;
  for (const auto& line : CrLfLines(bytes)) {
    if (body == nullptr) {
      if (line.starts_with("//")) {
        body = &sections[line.substr(2)];
      }
      continue;
    }
    // Two backslashes anywhere in a line end the section. Lines after it are ignored until the
    // next "//" line.
    if (line.find("\\\\") != std::string::npos) {
      body = nullptr;
      continue;
    }
    body->push_back(line);
  }
  EXPECT_EQ(body, nullptr) << "a section has no terminator";
  return sections;
}

// Builds the bundled world once for the whole suite, since its tests only read it. A test that
// changed files under Game() would change them for the others too.
class BundledWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    BuildOutcome outcome = RunBuilder(WorldSources, folder_->Path() / "wander");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path Game() { return folder_->Path() / "wander"; }
  static TempFolder* folder_;
};

TempFolder* BundledWorld::folder_ = nullptr;

TEST_F(BundledWorld, SameBytesAndTileOrderFromFreshFoldersAndScrambledSourceDates) {
  // Given a second build elsewhere and a third from a copy whose sources carry dates in reverse.
  TempFolder second;
  ASSERT_EQ(RunBuilder(WorldSources, second.Path() / "wander").status, 0);
  TempFolder third;
  fs::copy(WorldSources, third.Path() / "src", fs::copy_options::recursive);
  int seconds = 100000;
  for (const auto& entry : fs::recursive_directory_iterator(third.Path() / "src")) {
    // The count drops by 7 before each use, so the entries get 99993, 99986 and so on, each
    // earlier than the one visited before.
    third.SetModified(fs::relative(entry.path(), third.Path()).string(), seconds -= 7);
  }
  ASSERT_EQ(RunBuilder(third.Path() / "src", third.Path() / "wander").status, 0);

  // Then every file is the same byte for byte, and the tiles list by date in manifest order.
  auto first = Snapshot(Game());
  // Equal snapshots mean the same set of files as well as the same bytes, so an extra or missing
  // file fails too.
  EXPECT_EQ(Snapshot(second.Path() / "wander"), first);
  EXPECT_EQ(Snapshot(third.Path() / "wander"), first);
  EXPECT_EQ(TilesByDate(Game()), ManifestOrder());
  EXPECT_EQ(TilesByDate(third.Path() / "wander"), ManifestOrder());
  // The tile list is the one the game's own listing writes, so a check can tell a moved tile.
  std::string list;
  for (const std::string& name : ManifestOrder()) {
    std::string upper = name;
    // The parameter is an unsigned char because toupper is undefined for negative values, which a
    // plain char may hold.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
    list += upper + "\r\n";
  }
  EXPECT_EQ(ReadAll(Game() / "tile.lst"), list);
}

TEST_F(BundledWorld, FilesHaveTheGameFormats) {
  auto boundary = CrLfLines(ReadAll(Game() / "boundary.lst"));
  EXPECT_GE(boundary.size(), 40u);
  // The list has one flag for each tile of the manifest, so line n belongs to tile number n.
  EXPECT_EQ(boundary.size(), ManifestOrder().size());
  for (const auto& flag : boundary) {
    EXPECT_TRUE(flag == "0" || flag == "1") << flag;
  }
  auto palette = CrLfLines(ReadAll(Game() / "colors.pal"));
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[0], "0,0,0,0") << "attribute 0 is the black background";
  EXPECT_EQ(palette[15].substr(0, 3), "15,");
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::recursive_directory_iterator(Game() / "tiles")) {
    if (entry.is_regular_file()) {
      pictures.push_back(entry.path());
    }
  }
  // The walk includes tiles/chars, so the four hero sprites come on top of one picture for each
  // flag.
  EXPECT_EQ(pictures.size(), boundary.size() + 4);
  for (const char* sprite : {"ashup", "ashrt", "ashdn", "ashlt"}) {
    EXPECT_TRUE(fs::exists(Game() / "tiles" / "chars" / (std::string(sprite) + ".grh")));
  }
  for (const auto& picture : pictures) {
    std::string bytes = ReadAll(picture);
    std::string stem = picture.stem().string();
    EXPECT_LE(stem.size(), 8u) << picture;
    // A picture is 11 bytes of header and 16 rows of 16 pixels at one byte each: 11 + 256 = 267.
    EXPECT_EQ(bytes.size(), 267u) << picture;
    EXPECT_EQ(bytes.substr(0, 1), "\xFD") << picture;
    // The length is passed because the text holds zero bytes; without it the string would end at
    // the first of them, after three bytes.
    EXPECT_EQ(bytes.substr(5, 6), std::string("\x04\x01\x80\x00\x10\x00", 6)) << picture;
  }
}

TEST_F(BundledWorld, MapsHoldValidTilesAndEveryPortalLeadsToAMapWithASection) {
  auto blocking = CrLfLines(ReadAll(Game() / "boundary.lst"));
  auto sections = PortalSections(ReadAll(Game() / "portal.dat"));
  std::set<std::string> maps;
  for (const auto& entry : fs::directory_iterator(Game() / "maps")) {
    std::string name = entry.path().stem().string();
    maps.insert(name);
    EXPECT_LE(name.size(), 8u);
    EXPECT_EQ(entry.path().extension(), ".map");
    auto cells = CrLfLines(ReadAll(entry.path()));
    // A map is 12 rows of 20 cells, one cell to a line.
    ASSERT_EQ(cells.size(), 240u) << name;
    for (const auto& cell : cells) {
      int tile = std::stoi(cell);
      // stoi accepts leading zeros, spaces and trailing text, so the number is turned back into
      // text and compared: "07" would come back as "7" and fail.
      EXPECT_EQ(std::to_string(tile), cell) << name;
      EXPECT_GE(tile, 1) << name;
      // Tile numbers start at 1, so the number of flags is itself the highest valid tile.
      EXPECT_LE(tile, static_cast<int>(blocking.size())) << name;
    }
    EXPECT_TRUE(sections.contains(name)) << "no portal section for " << name;
  }
  EXPECT_GE(maps.size(), 6u);
  std::set<std::string> options;
  for (const auto& [name, body] : sections) {
    // Each portal takes four lines, of which the third names the target map and the fourth holds
    // the option, empty if there is none. A remainder would shift every portal after it.
    ASSERT_EQ(body.size() % 4, 0u) << name;
    for (std::size_t k = 0; k < body.size(); k += 4) {
      EXPECT_FALSE(body[k].empty()) << "an empty row would end the table of " << name;
      EXPECT_TRUE(maps.contains(body[k + 2])) << body[k + 2];
      EXPECT_TRUE(sections.contains(body[k + 2])) << body[k + 2];
      // Six characters cut off the distance, so "STAYX+5" counts as "STAYX+".
      options.insert(body[k + 3].substr(0, 6));
    }
  }
  // The sets must be equal, so the bundled portals have to use each of the four forms at least
  // once and no other.
  EXPECT_EQ(options, (std::set<std::string>{"", "NOSTAY", "STAYX+", "STAYX-"}));

  // The hero starts on row 8, column 8 of grass, which must not block.
  auto grass = CrLfLines(ReadAll(Game() / "maps" / "grass.map"));
  ASSERT_EQ(grass.size(), 240u);
  // Row 8, column 8 is cell 8 * 20 + 8 = 168.
  int startTile = std::stoi(grass[8 * 20 + 8]);
  // Tile numbers start at 1 and the flags at index 0, hence the subtraction.
  EXPECT_EQ(blocking[startTile - 1], "0");
}

// A tiny source world: two tiles, one map; each test changes one file of it.
class FixtureWorld : public ::testing::Test {
 protected:
  // Writes every source file of the tiny world anew. The test of malformed sources also calls it
  // between its cases to undo the last change, but it removes no file that a case has added.
  void SetUp() override {
    std::string palette;
    for (int k = 0; k < 256; ++k) {
      // The first value repeats after 63, so colour 65 has 1 there, which a later test looks for
      // in colors.pal.
      palette += std::to_string(k) + " " + std::to_string(k % 64) + " 1 2\n";
    }
    src_.Write("src/palette.txt", palette);
    src_.Write("src/legend.txt", "# pixels\nG 2  grass\nk 1  outline\n");
    src_.Write("src/tiles/grass.txt", Rows(std::string(16, 'G')));
    // The left half of each row is outline and the right half is transparent, to be filled from
    // the grass below.
    src_.Write("src/tiles/rock.txt", "over grass\n" + Rows("kkkkkkkk........"));
    for (const char* sprite : {"ashup", "ashrt", "ashdn", "ashlt"}) {
      src_.Write(std::string("src/sprites/") + sprite + ".txt", Rows(std::string(16, 'k')));
    }
    // The order gives the tile numbers, grass 1 and rock 2, and the second word becomes the tile's
    // flag in boundary.lst.
    src_.Write("src/tiles.manifest", "grass 0\nrock 1\n");
    src_.Write("src/map_legend.txt", ". grass\nR rock\n");
    std::string grid = "R...................\n";
    // Rows 1 to 10; with the rows before and after the loop the map has its twelve, and rocks
    // stand only in cells 0 and 239.
    for (int r = 1; r < 11; ++r) {
      grid += std::string(20, '.') + "\n";
    }
    grid += "...................R\n";
    src_.Write("src/maps/grass.txt", "# the only map\n" + grid);
    src_.Write("src/portals.txt", "[grass]\n");
  }
  static std::string Rows(const std::string& row) {
    std::string rows;
    for (int r = 0; r < 16; ++r) {
      rows += row + "\n";
    }
    return rows;
  }
  BuildOutcome Build() { return RunBuilder(src_.Path() / "src", src_.Path() / "out"); }
  std::string Out(const std::string& relative) { return ReadAll(src_.Path() / "out" / relative); }
  TempFolder src_;
};

TEST_F(FixtureWorld, GridCharactersBecomeManifestNumbersAndOverlaysFillFromBelow) {
  ASSERT_EQ(Build().status, 0);
  auto cells = CrLfLines(Out("maps/grass.map"));
  ASSERT_EQ(cells.size(), 240u);
  EXPECT_EQ(cells[0], "2");
  EXPECT_EQ(cells[1], "1");
  // Cell 238, just before the rock in the last corner, is still grass, so the row was not shifted.
  EXPECT_EQ(cells[11 * 20 + 18], "1");
  EXPECT_EQ(cells[239], "2");
  EXPECT_EQ(Out("boundary.lst"), "0\r\n1\r\n");
  // A section without portals is its name line followed at once by the terminator.
  EXPECT_EQ(Out("portal.dat").find("//grass\r\n\\\\\r\n") != std::string::npos, true);
  // The rock's transparent half shows the grass (attribute 2) it is drawn over.
  std::string rock = Out("tiles/rock.grh");
  ASSERT_EQ(rock.size(), 267u);
  EXPECT_EQ(rock[11], '\x01');
  // Pixels start at byte 11, so this is the ninth pixel of the first row, the first transparent
  // one.
  EXPECT_EQ(rock[11 + 8], '\x02');
  EXPECT_EQ(CrLfLines(Out("colors.pal"))[65], "65,1,1,2");
}

TEST_F(FixtureWorld, ATileRemovedFromTheManifestLeavesNoStalePicture) {
  ASSERT_EQ(Build().status, 0);
  src_.Write("src/tiles.manifest", "grass 0\n");
  // The source has to go as well, since a picture that the manifest does not list fails the build.
  fs::remove(src_.Path() / "src/tiles/rock.txt");
  // The map still uses R, so the letter stays in the legend and now stands for grass.
  src_.Write("src/map_legend.txt", ". grass\nR grass\n");
  ASSERT_EQ(Build().status, 0);
  EXPECT_FALSE(fs::exists(src_.Path() / "out/tiles/rock.grh"));
  EXPECT_TRUE(fs::exists(src_.Path() / "out/tiles/grass.grh"));
}

TEST_F(FixtureWorld, MalformedSourcesFailWithFileAndLine) {
  struct Case {
    const char* file;
    std::string text;
    const char* where;
  };
  std::string grid;
  for (int r = 0; r < 12; ++r) {
    grid += std::string(20, '.') + "\n";
  }
  // A case gives the file to replace, its new text and a part of the expected message. A grid row
  // is 21 characters with its line feed, so grid.substr(21) is the grid without its first row, 11
  // rows in all.
  const Case cases[] = {
      {"src/palette.txt", "0 0 0 0\n1 64 0 0\n", "palette.txt:2"},
      {"src/palette.txt", "0 0 0 0\n", "colour 1 is missing"},
      {"src/legend.txt", "G two\n", "legend.txt:1"},
      {"src/tiles/grass.txt", Rows(std::string(15, 'G')), "grass.txt:1"},
      {"src/tiles/grass.txt", Rows(std::string(16, 'Z')), "not in the legend"},
      {"src/tiles/grass.txt", Rows(std::string(16, '.')), "needs an 'over' line"},
      {"src/tiles/rock.txt", "over rock\n" + Rows(std::string(16, '.')), "loop"},
      {"src/tiles.manifest", "grass 0\nrock 2\n", "tiles.manifest:2"},
      {"src/tiles.manifest", "grass 0\nrock 1\ngrass 0\n", "listed twice"},
      {"src/tiles.manifest", "grass 0\nlongername 1\n", "tiles.manifest:2"},
      {"src/tiles.manifest", "grass 0\n", "not listed in tiles.manifest"},
      {"src/maps/grass.txt", grid.substr(21), "expected 12 rows"},
      {"src/maps/grass.txt", "....\n" + grid, "grass.txt:1"},
      {"src/maps/grass.txt", std::string(20, 'Q') + "\n" + grid.substr(21), "grass.txt:1"},
      {"src/maps/grass.txt", "R" + grid.substr(1), "start cell"},
      {"src/portals.txt", "", "has no section"},
      {"src/portals.txt", "[grass]\n0 5 nowhere\n", "portals.txt:2"},
      {"src/portals.txt", "[grass]\n0 21 grass\n", "portals.txt:2"},
      {"src/portals.txt", "[grass]\n0 5 grass STAYX*2\n", "portals.txt:2"},
      {"src/portals.txt", "0 5 grass\n", "portals.txt:1"},
      {"src/portals.txt", "[grass]\n[grass]\n", "second section"},
      {"src/tiles/rock.png", "no picture", "keep one of the two"},
      {"src/tiles.manifest", "grass 0\nrock 1 over nothing\n", "'over nothing' names no tile"},
      // A portal that leaves the hero on the rock, and a map the hero never reaches.
      {"src/portals.txt", "[grass]\n0 5 grass STAYX+5\n", "blocking cell"},
      {"src/maps/cave.txt", grid, "never reach this map"},
  };
  for (const auto& c : cases) {
    SetUp();
    // SetUp does not take this file away, and left in place it would fail the cases that follow.
    // The map cave.txt is not removed either, so its case has to stay last.
    fs::remove(src_.Path() / "src/tiles/rock.png");
    // The message picks out the cases that need more than one plain replacement. For the first two
    // the text in the table is not used.
    if (std::string(c.where) == "start cell") {
      // Row 8, column 8 made a rock.
      std::string blocked = grid;
      // In the source text a row is 20 cells and a line feed, so the cell is at 8 * 21 + 8 = 176,
      // not at 168 as in the built map.
      blocked[8 * 21 + 8] = 'R';
      src_.Write(c.file, blocked);
    } else if (std::string(c.where) == "blocking cell") {
      // Stepping up onto row 0, column 5 moves five rows up to row -5, clamped onto row 0,
      // column 5; a rock there leaves the hero inside it.
      std::string rocky = grid;
      rocky[5] = 'R';
      src_.Write("src/maps/grass.txt", rocky);
      src_.Write(c.file, "[grass]\n1 5 grass STAYX+5\n");
    } else if (std::string(c.where) == "never reach this map") {
      src_.Write(c.file, c.text);
      // The cave gets a section, so that check passes and the missing way to it is the only thing
      // left to report.
      src_.Write("src/portals.txt", "[grass]\n[cave]\n");
    } else {
      src_.Write(c.file, c.text);
    }
    BuildOutcome outcome = Build();
    EXPECT_NE(outcome.status, 0) << c.file << ": " << c.text;
    EXPECT_NE(outcome.errors.find(c.where), std::string::npos)
        << c.file << " gave: " << outcome.errors;
    // Every case must fail before the game folder is made; a single build that succeeded would
    // leave it there for the cases after it.
    EXPECT_FALSE(fs::exists(src_.Path() / "out")) << "nothing is written for " << c.where;
  }
}

TEST_F(FixtureWorld, APortalNoStepReachesIsAWarningWithItsLine) {
  src_.Write("src/portals.txt", "[grass]\n# a corner is never stepped onto\n-1 -1 grass\n");
  BuildOutcome outcome = Build();
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_NE(outcome.errors.find("portals.txt:3: no step onto the portal of grass (row -1, column "
                                "-1)"),
            std::string::npos)
      << outcome.errors;
}

}  // namespace

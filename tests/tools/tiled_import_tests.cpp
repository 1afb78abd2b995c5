// Tests of the Tiled import: every refusal named with its file and cell or object, warnings for
// what the game does not use, and export then import giving the game files back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "file_bytes.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"
#include "tiled/game_folder.hpp"
#include "tiled/tiled_project.hpp"

namespace wander::tools::tiled {
namespace {

namespace fs = std::filesystem;

using testing::Joined;
using testing::ReadFile;
using testing::WriteFile;

// The bundled world exported as a Tiled project into a fresh folder.
class TiledProject : public ::testing::Test {
 protected:
  // Runs before each test, so edits to the project do not reach the next one. If the export fails,
  // the test body is not run.
  void SetUp() override {
    Findings exported = ExportTiled(testing::BundledDriveC(), project_.Path());
    ASSERT_TRUE(exported.Ok()) << Joined(exported.errors);
  }

  // Replaces the first occurrence of from in a file of the project.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    fs::path path = project_.Path() / file;
    std::string text = ReadFile(path);
    std::size_t at = text.find(from);
    // A text that is not there must fail, or the test would go on to import an unchanged project.
    // The assertion leaves only this method; the calling test continues, already marked as failed.
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    WriteFile(path, text);
  }

  testing::TempFolder project_;
  // The target of the imports. It starts out empty, so a test can tell that nothing was written by
  // the absence of its gd folder.
  testing::TempFolder drive_;
};

// The walk goes over the bundled files and looks up each one's counterpart in the imported drive,
// so a file the import left out shows up as a difference.
TEST_F(TiledProject, ExportThenImportGivesTheGameFilesBackByteForByte) {
  Findings imported = ImportTiled(project_.Path(), drive_.Path());
  ASSERT_TRUE(imported.Ok()) << Joined(imported.errors);
  EXPECT_TRUE(imported.warnings.empty()) << Joined(imported.warnings);
  const fs::path bundled = testing::BundledDriveC() / "gd" / "wander";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(bundled)) {
    // Neither the listing the game writes nor the host's notes (dot files) are the world's.
    if (!entry.is_regular_file() || entry.path().filename() == "tile.lst" ||
        entry.path().filename().string().starts_with('.')) {
      continue;
    }
    fs::path relative = fs::relative(entry.path(), bundled);
    SCOPED_TRACE(relative.string());
    EXPECT_EQ(ReadFile(drive_.Path() / "gd" / "wander" / relative), ReadFile(entry.path()));
    ++files;
  }
  // The sum is 69. It guards against a walk that finds too few files and so compares next to
  // nothing; it has to change when a map, tile or sprite is added to the bundled world.
  EXPECT_EQ(files, 3 + 7 + 55 + 4);  // palette, boundary list, portals; maps; tiles; sprites
}

// One edit that spoils a good project: the first occurrence of "from" in the file becomes "to".
// The text to find must therefore be long enough to hit the intended place first.
struct Refusal {
  const char* what;
  const char* file;
  const char* from;
  const char* to;
  const char* message;  // a part of the one error expected
};

// The leading newline in the cell rows ties the match to the start of a row. 2147483673 is
// 2147483648 + 25, tile 25 with Tiled's horizontal flip bit set. Cells are 16 pixels wide, so x
// 112 is column 7 while 120 falls halfway into it; y -16 is row -1, the edge row just above the
// map, and -32 is one row too far. Where "to" ends in an open property, the rest of the original
// line closes it.
const Refusal Refusals[] = {
    {"tile the tileset lacks", "maps/grass.tmx", "\n24,24,25", "\n99,24,25",
     "maps/grass.tmx: layer \"tiles\": row 0, column 0: tile 99, which the tileset lacks"},
    {"empty cell", "maps/grass.tmx", "\n24,24,25", "\n24,0,25",
     "maps/grass.tmx: layer \"tiles\": row 0, column 1: no tile"},
    {"flipped tile", "maps/grass.tmx", "\n24,24,25", "\n24,24,2147483673",
     "maps/grass.tmx: layer \"tiles\": row 0, column 2: the tile is flipped or rotated"},
    {"portal without destination", "maps/grass.tmx",
     "<property name=\"destination\" value=\"woods\" />", "",
     "maps/grass.tmx: layer \"portals\": object 1 \"woods\": a portal without a destination"},
    {"object between cells", "maps/grass.tmx", "x=\"112\" y=\"-16\"", "x=\"120\" y=\"-16\"",
     "maps/grass.tmx: layer \"portals\": object 1 \"woods\": not on a cell"},
    {"object two cells off the grid", "maps/grass.tmx", "x=\"112\" y=\"-16\"",
     "x=\"112\" y=\"-32\"", "maps/grass.tmx: layer \"portals\": object 1 \"woods\": not on a cell"},
    {"map of another size", "maps/grass.tmx", "width=\"20\" height=\"12\" tilewidth",
     "width=\"24\" height=\"12\" tilewidth", "maps/grass.tmx: a map of 24 x 12 tiles"},
    {"map of another tile size", "maps/grass.tmx", "tilewidth=\"16\" tileheight=\"16\" infinite",
     "tilewidth=\"32\" tileheight=\"32\" infinite", "maps/grass.tmx: tiles of 32 x 32 pixels"},
    {"second tile layer", "maps/grass.tmx", " <objectgroup",
     " <layer id=\"3\" name=\"top\" width=\"20\" height=\"12\"><data encoding=\"csv\">"
     "</data></layer>\n <objectgroup",
     "maps/grass.tmx: a second tile layer \"top\""},
    {"second tileset", "maps/grass.tmx", " <layer id=\"1\"",
     " <tileset firstgid=\"100\" source=\"../tiles.tsx\" />\n <layer id=\"1\"",
     "maps/grass.tmx: uses a second tileset (firstgid 100)"},
    {"tileset of another tile size", "tiles.tsx", "tilewidth=\"16\" tileheight=\"16\"",
     "tilewidth=\"8\" tileheight=\"8\"", "tiles.tsx: tiles of 8 x 8 pixels"},
    {"tile without a flag that means yes or no", "tiles.tsx", "value=\"false\"", "value=\"maybe\"",
     "tiles.tsx: tile id 0: blocking is \"maybe\""},
    {"ground that is no tile", "tiles.tsx", "value=\"false\"",
     "value=\"false\" />\n    <property name=\"over\" value=\"nothing\"",
     ": over \"nothing\" names no tile of the tileset"},
    {"sprite's ground that is no tile", "tiles.tsx", " <grid",
     " <properties><property name=\"over ashup\" value=\"nothing\" /></properties>\n <grid",
     "tiles.tsx: over ashup \"nothing\" names no tile of the tileset"},
};

TEST_F(TiledProject, EachRefusalNamesItsFileAndCellOrObject) {
  for (const Refusal& refusal : Refusals) {
    SCOPED_TRACE(refusal.what);
    // Each row spoils a fresh copy of the export, so the faults do not add up and one error is all
    // that may come.
    testing::TempFolder project;
    fs::copy(project_.Path(), project.Path(), fs::copy_options::recursive);
    fs::path file = project.Path() / refusal.file;
    std::string text = ReadFile(file);
    std::size_t at = text.find(refusal.from);
    ASSERT_NE(at, std::string::npos);
    WriteFile(file, text.replace(at, std::string(refusal.from).size(), refusal.to));

    Findings imported = ImportTiled(project.Path(), drive_.Path());
    // Exactly one: a fault that set off further errors would fail here. It also makes the index
    // below valid.
    ASSERT_EQ(imported.errors.size(), 1u) << Joined(imported.errors);
    EXPECT_NE(imported.errors[0].find(refusal.message), std::string::npos) << imported.errors[0];
    // All rows share this drive, so the check also needs the rows before this one to have written
    // nothing.
    EXPECT_FALSE(fs::exists(drive_.Path() / "gd")) << "a refused project writes nothing";
  }
}

// The edits add a property to the map, an object of another type, an image layer and a property to
// a tile. None of them may stop the import or alter what it writes.
TEST_F(TiledProject, WhatMeansNothingToTheGameIsLeftOutWithAWarningThatNamesIt) {
  // The replacement repeats the text it was found by, so the edit inserts in front of the tileset
  // and removes nothing.
  Edit("maps/grass.tmx", " <tileset",
       " <properties><property name=\"author\" value=\"me\"/></properties>\n <tileset");
  // The sign at 3, 5 is 10 pixels wide and fits no cell. A portal placed so would be refused; an
  // object of another type is only warned of.
  Edit("maps/grass.tmx", "</objectgroup>",
       " <object id=\"40\" name=\"sign\" type=\"note\" x=\"3\" y=\"5\" width=\"10\" "
       "height=\"10\"/>\n </objectgroup>\n <imagelayer id=\"9\" name=\"sky\"/>");
  Edit("tiles.tsx", "<property name=\"blocking\"",
       "<property name=\"sound\" value=\"crunch\"/><property name=\"blocking\"");

  Findings imported = ImportTiled(project_.Path(), drive_.Path());
  ASSERT_TRUE(imported.Ok()) << Joined(imported.errors);
  // The warnings are compared as one text, so their order counts: the tileset first, then the
  // map's own properties, its objects and its image layer.
  EXPECT_EQ(Joined(imported.warnings),
            "tiles.tsx: tile id 0: the property \"sound\" means nothing to the game; it is left "
            "out\n"
            "maps/grass.tmx: the property \"author\" means nothing to the game; it is left out\n"
            "maps/grass.tmx: layer \"portals\": object 40 \"sign\" of type \"note\" means "
            "nothing to the game; it is left out\n"
            "maps/grass.tmx: the image layer \"sky\" means nothing to the game; it is left out\n");
  // The same portal list as before shows that the sign was not taken for a portal.
  EXPECT_EQ(ReadFile(drive_.Path() / "gd" / "wander" / "portal.dat"),
            ReadFile(testing::BundledDriveC() / "gd" / "wander" / "portal.dat"));
}

// The cells of a CSV layer as Tiled's base64 encoding of little-endian words, packed or not.
std::string Base64Cells(const std::string& csv, bool zlib) {
  std::string words;
  std::size_t at = 0;
  while (at < csv.size()) {
    // At the last cell there is no comma and end is npos; the overlong count is then cut by substr
    // at the end of the text.
    std::size_t end = csv.find(',', at);
    unsigned long gid = std::stoul(csv.substr(at, end - at));
    for (int k = 0; k < 4; ++k) {
      // The lowest byte goes first: 24 becomes 24, 0, 0, 0 and 300 becomes 44, 1, 0, 0.
      words.push_back(static_cast<char>((gid >> (8 * k)) & 0xFF));
    }
    at = end == std::string::npos ? csv.size() : end + 1;
  }
  if (zlib) {
    // compressBound gives the largest size the packed data can need. compress then overwrites size
    // with the length it used.
    uLongf size = compressBound(static_cast<uLong>(words.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(words.data()), static_cast<uLong>(words.size()));
    // Without this cut, the unused zero bytes at the end would be encoded as if they belonged to
    // the stream.
    packed.resize(size);
    words = packed;
  }
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Three bytes make 24 bits, written as four digits of 6 bits each. The four bytes 1, 0, 0, 0
  // give "AQAA" for the first three and "AA==" for the one left over.
  for (std::size_t k = 0; k < words.size(); k += 3) {
    // The cast to unsigned char keeps a byte above 127 from being widened as a negative number,
    // which would set the bits above it.
    unsigned value = static_cast<unsigned char>(words[k]) << 16;
    if (k + 1 < words.size())
      value |= static_cast<unsigned char>(words[k + 1]) << 8;
    if (k + 2 < words.size())
      value |= static_cast<unsigned char>(words[k + 2]);
    text += digits[(value >> 18) & 63];
    text += digits[(value >> 12) & 63];
    // A digit that no byte reaches is written as "=": two of them when one byte is left in the
    // last group, one when two are left.
    text += k + 1 < words.size() ? digits[(value >> 6) & 63] : '=';
    text += k + 2 < words.size() ? digits[value & 63] : '=';
  }
  return text;
}

// One map is rewritten in each encoding with its cells unchanged, so the imported map file must
// equal the bundled one.
TEST_F(TiledProject, LayersInBase64AndZlibReadAsTheirCsv) {
  for (bool zlib : {false, true}) {
    SCOPED_TRACE(zlib ? "base64 zlib" : "base64");
    testing::TempFolder project;
    fs::copy(project_.Path(), project.Path(), fs::copy_options::recursive);
    fs::path file = project.Path() / "maps" / "lake.tmx";
    std::string text = ReadFile(file);
    std::size_t start = text.find("<data encoding=\"csv\">");
    std::size_t end = text.find("</data>", start);
    // The opening tag is 21 characters long; the 22nd is the newline between it and the first row.
    std::string csv = text.substr(start + 22, end - start - 22);
    // With the newlines gone, only commas stand between the numbers, which is what Base64Cells
    // splits at.
    std::erase(csv, '\n');
    // The new data is set on a line of its own, so the import must also cope with the blanks and
    // newlines around the base64 text.
    WriteFile(file, text.substr(0, start) + "<data encoding=\"base64\"" +
                        (zlib ? " compression=\"zlib\"" : "") + ">\n   " + Base64Cells(csv, zlib) +
                        "\n  " + text.substr(end));
    // A drive for each encoding, so that the second pass cannot succeed on the file the first one
    // wrote.
    testing::TempFolder drive;
    Findings imported = ImportTiled(project.Path(), drive.Path());
    ASSERT_TRUE(imported.Ok()) << Joined(imported.errors);
    EXPECT_EQ(ReadFile(drive.Path() / "gd" / "wander" / "maps" / "lake.map"),
              ReadFile(testing::BundledDriveC() / "gd" / "wander" / "maps" / "lake.map"));
  }
}

TEST_F(TiledProject, PortalsKeepTheOrderOfTheirObjectsInTheLayer) {
  // Given the woods, whose teleport pad (object 1) comes before the edge back to grass: swap
  // the two first objects as they stand in the file.
  fs::path file = project_.Path() / "maps" / "woods.tmx";
  std::string text = ReadFile(file);
  std::size_t first = text.find("  <object id=\"1\"");
  std::size_t second = text.find("  <object id=\"2\"");
  std::size_t third = text.find("  <object id=\"3\"");
  // The slices below are cut from one object's start to the next, which works only if the objects
  // stand in the order of their ids.
  ASSERT_TRUE(first < second && second < third);
  std::string one = text.substr(first, second - first);
  std::string two = text.substr(second, third - second);
  // The objects trade places but keep their ids. An import that sorted by id would still give the
  // old order and fail below.
  WriteFile(file, text.substr(0, first) + two + one + text.substr(third));

  ASSERT_TRUE(ImportTiled(project_.Path(), drive_.Path()).Ok());
  WorldEntries world;
  ASSERT_TRUE(ReadGameFolder(drive_.Path(), world).Ok());
  // The projection compares each map's name, so the map is found wherever it stands in the list.
  auto woods = std::ranges::find(world.maps, "woods", &MapEntry::name);
  ASSERT_NE(woods, world.maps.end());
  ASSERT_GE(woods->portals.size(), 2u);
  // The edge to grass was second and now comes first; the pad to the lake follows it.
  EXPECT_EQ(woods->portals[0].destination, "grass");
  EXPECT_EQ(woods->portals[1].destination, "lake");
}

// The added portal is well formed in itself: 80 / 16 = 5 puts it on a cell, and its destination
// exists. Only following the step into the cave shows the fault, and the message must still lead
// back to the Tiled file and object id.
TEST_F(TiledProject, APortalLandingOnABlockingCellIsRefusedByTheWalkWithItsMapAndObject) {
  // Given a portal into the cave at row 5, column 5 of grass: the cave is rock there.
  Edit("maps/grass.tmx", "</objectgroup>",
       " <object id=\"50\" name=\"cave\" type=\"portal\" x=\"80\" y=\"80\" width=\"16\" "
       "height=\"16\"><properties><property name=\"destination\" value=\"cave\"/>"
       "</properties></object>\n </objectgroup>");
  Findings imported = ImportTiled(project_.Path(), drive_.Path());
  ASSERT_FALSE(imported.Ok());
  // Only the first error is examined, so others may follow it.
  EXPECT_TRUE(imported.errors[0].starts_with("maps/grass.tmx: portal object 50: a step "))
      << imported.errors[0];
  EXPECT_NE(imported.errors[0].find("blocking cell"), std::string::npos) << imported.errors[0];
  EXPECT_FALSE(fs::exists(drive_.Path() / "gd")) << "a refused world is not written";
}

// This goes through the command line tool as separate processes and starts from the world sources,
// where the tests above call the functions on the game folder.
TEST(TiledCommands, SourcesExportedAndImportedGiveTheBundledGameFolder) {
  testing::TempFolder project;
  testing::TempFolder drive;
  testing::ProcessResult exported =
      testing::RunProgram({WANDER_TOOLS_BINARY, "tiled", "export", WANDER_SOURCE_DIR "/data/world",
                           "-o", project.Path().string()});
  ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
  testing::ProcessResult imported =
      testing::RunProgram({WANDER_TOOLS_BINARY, "tiled", "import", project.Path().string(),
                           "--drive-c", drive.Path().string()});
  ASSERT_EQ(imported.exitStatus, 0) << imported.errors;
  // Warnings would appear here even with exit status 0, so the text must be empty as well.
  EXPECT_EQ(imported.errors, "");
  // A sample with at least one file of each kind. It includes tile.lst, which the comparison of
  // the whole folder above passes over.
  for (const char* file : {"portal.dat", "boundary.lst", "colors.pal", "maps/cave.map",
                           "tiles/water.grh", "tiles/chars/ashup.grh", "tile.lst"}) {
    EXPECT_EQ(ReadFile(drive.Path() / "gd" / "wander" / file),
              ReadFile(testing::BundledDriveC() / "gd" / "wander" / file))
        << file;
  }
  // The same import without a target: status 2, with a message that names the options to choose
  // from.
  testing::ProcessResult refused =
      testing::RunProgram({WANDER_TOOLS_BINARY, "tiled", "import", project.Path().string()});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.errors.find("--drive-c DIR or --game-dir DIR"), std::string::npos);
}

TEST(TiledExport, RefusesAWorldWhoseMapsHoldTilesTheTileListLacks) {
  testing::TempFolder drive;
  // The world is spoiled in a copy, because the other tests read the bundled one.
  fs::copy(testing::BundledDriveC(), drive.Path(),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::path map = drive.Path() / "gd" / "wander" / "maps" / "cave.map";
  std::string text = ReadFile(map);
  // Everything before the first carriage return, the number of the first cell, gives way to 300.
  // The rest of the map stays as it was.
  WriteFile(map, "300" + text.substr(text.find('\r')));
  testing::TempFolder project;
  Findings exported = ExportTiled(drive.Path(), project.Path());
  ASSERT_EQ(exported.errors.size(), 1u) << Joined(exported.errors);
  // The whole message is compared, with the backslash in the map's path. The numbers run from 1 to
  // 55, so 300 has no tile to stand for it.
  EXPECT_EQ(exported.errors[0],
            "maps\\cave.map: row 0, column 0 holds tile number 300, which the tile list (1..55) "
            "lacks");
}

}  // namespace
}  // namespace wander::tools::tiled

// Tests of making worlds: import then build gives back every byte the game reads and the tile
// order (the bundled world, a world of PNG pictures, a hand-made world), import's stop on a
// listing that left tile.lst, and new then build, played through its portal.
#include <gtest/gtest.h>

#include <png.h>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/png/png_image.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::TempFolder;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a game folder: relative path, in upper case as the game names it, to bytes. The
// host's notes beside the world (dot files, such as the kept tile order that any game played on
// the folder leaves) are no files of it.
std::map<std::string, std::string> Files(const fs::path& game) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.')) {
      std::string name = fs::relative(entry.path(), game).generic_string();
      std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::toupper(c); });
      files[name] = ReadAll(entry.path());
    }
  }
  return files;
}

// The tile files oldest first, as the game's listing numbers them.
std::vector<std::string> TileOrder(const fs::path& game) {
  std::vector<std::pair<fs::file_time_type, std::string>> tiles;
  for (const auto& entry : fs::directory_iterator(game / "tiles")) {
    if (entry.is_regular_file()) {
      std::string name = entry.path().filename().string();
      std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::toupper(c); });
      tiles.emplace_back(entry.last_write_time(), name);
    }
  }
  std::ranges::sort(tiles);
  std::vector<std::string> names;
  for (const auto& [time, name] : tiles) {
    names.push_back(name);
  }
  return names;
}

testing::ProcessResult Tools(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), WANDER_TOOLS_BINARY);
  return RunProgram(arguments);
}

// Imports a game folder and builds the sources again; the game folder of the build.
fs::path RoundTrip(const TempFolder& folder, const fs::path& game,
                   std::vector<std::string> importOptions = {}) {
  std::vector<std::string> import = {"import", "--game-dir", game.string(), "-o",
                                     (folder.Path() / "src").string()};
  import.insert(import.end(), importOptions.begin(), importOptions.end());
  testing::ProcessResult imported = Tools(import);
  EXPECT_EQ(imported.exitStatus, 0) << imported.errors;
  fs::path built = folder.Path() / "built";
  testing::ProcessResult build =
      Tools({"build", (folder.Path() / "src").string(), "--game-dir", built.string()});
  EXPECT_EQ(build.exitStatus, 0) << build.errors;
  return built;
}

TEST(WorldMaking, ImportThenBuildOfTheBundledWorldGivesItsBytesAndTileOrder) {
  TempFolder folder;
  fs::path bundled = testing::BundledDriveC() / "gd" / "wander";
  fs::path built = RoundTrip(folder, bundled);
  EXPECT_EQ(Files(built), Files(bundled));
  EXPECT_EQ(TileOrder(built), TileOrder(bundled));
  EXPECT_FALSE(fs::exists(folder.Path() / "src" / "verbatim")) << "every file in friendly form";
  EXPECT_TRUE(fs::exists(folder.Path() / "src" / "tiles" / "grass.png"));
  std::string portals = ReadAll(folder.Path() / "src" / "portals.txt");
  EXPECT_NE(portals.find("-1 7..11 woods NOSTAY"), std::string::npos) << portals;
}

// A world drawn as PNG files: an indexed tile, a true-colour tile with a colour the palette
// lacks, a true-colour tile with transparent pixels over the first, and text sprites.
class PngWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string palette;
    for (int k = 0; k < 256; ++k) {
      palette += std::to_string(k) + " " + std::to_string(k % 64) + " " +
                 std::to_string((k / 4) % 64) + " 0\n";
    }
    src_.Write("src/palette.txt", palette);
    src_.Write("src/legend.txt", "k 7 outline\n");
    src_.Write("src/tiles.manifest", "grass 0\nsea 1\nrock 1 over grass\n");
    platform::IndexedImage sea{16, 16, std::vector<std::uint8_t>(256, 9), WorldColours()};
    src_.MakeFolder("src/tiles");
    auto written = platform::WriteIndexedPng(sea, src_.Path() / "src/tiles/sea.png");
    ASSERT_TRUE(written) << written.error();
    WriteRgba("src/tiles/grass.png", [](int x, int) {
      // Attribute 2 shows (8, 0, 0) as 8-bit (2 << 2 | 2 >> 4); 250 is no colour of the palette.
      return x < 8 ? std::array<std::uint8_t, 4>{8, 0, 0, 255}
                   : std::array<std::uint8_t, 4>{250, 3, 3, 255};
    });
    WriteRgba("src/tiles/rock.png", [](int x, int y) {
      return x == y ? std::array<std::uint8_t, 4>{28, 4, 0, 255}
                    : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    for (const char* sprite : {"ashup", "ashrt", "ashdn", "ashlt"}) {
      std::string rows;
      for (int r = 0; r < 16; ++r) {
        rows += std::string(16, 'k') + "\n";
      }
      src_.Write(std::string("src/sprites/") + sprite + ".txt", rows);
    }
    src_.Write("src/map_legend.txt", "g grass\ns sea\nr rock\n");
    std::string grid = "rggggggggggggggggggs\n";
    for (int r = 1; r < 12; ++r) {
      grid += std::string(19, 'g') + "s\n";
    }
    src_.Write("src/maps/grass.txt", grid);
    src_.Write("src/portals.txt", "[grass]\n");
  }
  // The palette above as 8-bit components, as an indexed export with the world's palette has it.
  static std::vector<std::uint8_t> WorldColours() {
    std::vector<std::uint8_t> rgb;
    for (int k = 0; k < 256; ++k) {
      for (int v : {k % 64, (k / 4) % 64, 0}) {
        rgb.push_back(static_cast<std::uint8_t>(v << 2 | v >> 4));
      }
    }
    return rgb;
  }
  template <typename Pixel>
  void WriteRgba(const std::string& relative, Pixel pixel) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 16;
    png.height = 16;
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        for (std::uint8_t c : pixel(x, y)) {
          rgba.push_back(c);
        }
      }
    }
    fs::path file = src_.Path() / relative;
    fs::create_directories(file.parent_path());
    ASSERT_NE(png_image_write_to_file(&png, file.c_str(), 0, rgba.data(), 0, nullptr), 0);
  }
  TempFolder src_;
};

TEST_F(PngWorld, BuildsWithAWarningPerColourAndImportThenBuildGivesTheSameBytes) {
  fs::path game = src_.Path() / "game";
  testing::ProcessResult build =
      Tools({"build", (src_.Path() / "src").string(), "--game-dir", game.string()});
  ASSERT_EQ(build.exitStatus, 0) << build.errors;
  EXPECT_NE(build.errors.find("colour #fa0303 (first at 8, 0) is not in the palette"),
            std::string::npos)
      << build.errors;
  // The indexed picture keeps its index, the transparent pixels of the rock show the grass.
  std::string sea = ReadAll(game / "tiles" / "sea.grh");
  ASSERT_EQ(sea.size(), 267u);
  EXPECT_EQ(sea[11], '\x09');
  std::string rock = ReadAll(game / "tiles" / "rock.grh");
  std::string grass = ReadAll(game / "tiles" / "grass.grh");
  ASSERT_EQ(rock.size(), 267u);
  EXPECT_EQ(grass[11], '\x02');
  EXPECT_EQ(rock[11 + 1], grass[11 + 1]) << "a transparent pixel shows the tile below";
  EXPECT_EQ(rock[11], '\x07') << "(28, 4, 0) is attribute 7";
  EXPECT_EQ(TileOrder(game), (std::vector<std::string>{"GRASS.GRH", "SEA.GRH", "ROCK.GRH"}));

  TempFolder again;
  fs::path built = RoundTrip(again, game);
  EXPECT_EQ(Files(built), Files(game));
  EXPECT_EQ(TileOrder(built), TileOrder(game));
}

TEST_F(PngWorld, AnIndexedPictureOfItsOwnPaletteBuildsAsTheSamePictureInTrueColour) {
  // Given one picture twice: indexed with a palette of its own (three colours, the last one not
  // in the world's palette) and in true colour,
  const std::array<std::array<std::uint8_t, 3>, 3> colours = {{{36, 8, 0}, {8, 0, 0}, {250, 3, 3}}};
  auto colourAt = [](int x, int y) { return (x + y) % 3; };
  platform::IndexedImage own{16, 16, {}, {}};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      own.pixels.push_back(static_cast<std::uint8_t>(colourAt(x, y)));
    }
  }
  for (const auto& colour : colours) {
    own.paletteRgb.insert(own.paletteRgb.end(), colour.begin(), colour.end());
  }
  own.paletteRgb.resize(768, 0);  // the unused rest, black
  ASSERT_TRUE(platform::WriteIndexedPng(own, src_.Path() / "src/tiles/own.png"));
  WriteRgba("src/tiles/same.png", [&](int x, int y) {
    const auto& c = colours[static_cast<std::size_t>(colourAt(x, y))];
    return std::array<std::uint8_t, 4>{c[0], c[1], c[2], 255};
  });
  src_.Write("src/tiles.manifest", "grass 0\nsea 1\nrock 1 over grass\nown 0\nsame 0\n");
  fs::path game = src_.Path() / "game";
  testing::ProcessResult build =
      Tools({"build", (src_.Path() / "src").string(), "--game-dir", game.string()});
  ASSERT_EQ(build.exitStatus, 0) << build.errors;
  // then both build to the same attributes, each with the warning for the missing colour.
  std::string ownGrh = ReadAll(game / "tiles" / "own.grh");
  EXPECT_EQ(ownGrh, ReadAll(game / "tiles" / "same.grh"));
  EXPECT_EQ(ownGrh.substr(11, 2), "\x09\x02") << "(36, 8, 0) is attribute 9, (8, 0, 0) is 2";
  for (const char* tile : {"own.png", "same.png"}) {
    EXPECT_NE(build.errors.find(std::string(tile) + ": colour #fa0303 (first at 2, 0) is not in "
                                                    "the palette"),
              std::string::npos)
        << build.errors;
  }
}

TEST(WorldMaking, AHandMadeWorldRoundTripsWithItsOddFilesKeptVerbatim) {
  testing::FixtureWorld fixture;
  fixture.AddTile("grass", 2);
  fixture.AddTile("wall", 4, "1");
  fixture.WriteMap("grass", 1, {{{0, 0}, "2"}});
  fixture.WriteMap("cave", 1, {{{5, 5}, " 1, a remark"}});
  fixture.WritePortals(
      "The portals\n//grass\n-1\n5\ncave\nNOSTAY\n\\\\\n//cave\n12\n5\ngrass\n"
      "NOSTAY\n\\\\\n");
  TempFolder folder;
  fs::path built = RoundTrip(folder, fixture.GameFolder(), {"--order", "listing"});
  auto expected = Files(fixture.GameFolder());
  auto actual = Files(built);
  actual.erase("TILE.LST");  // made by the build as the game would; the fixture has none
  EXPECT_EQ(actual, expected);
  EXPECT_TRUE(fs::exists(folder.Path() / "src" / "verbatim" / "portal.dat"));
  EXPECT_TRUE(fs::exists(folder.Path() / "src" / "verbatim" / "maps" / "cave.map"));
  EXPECT_TRUE(fs::exists(folder.Path() / "src" / "maps" / "grass.txt"));
}

TEST(WorldMaking, ImportStopsWhenTheListingLeftTileLstAndOrderChooses) {
  TempFolder drive;
  testing::CopyDrive(testing::BundledDriveC(), drive.Path());
  fs::path game = drive.Path() / "gd" / "wander";
  fs::copy_file(testing::BundledDriveC() / "gd/wander/tile.lst", game / "tile.lst");
  fs::last_write_time(game / "tiles" / "rock.grh", fs::file_time_type::clock::now());

  testing::ProcessResult stopped =
      Tools({"import", "--game-dir", game.string(), "-o", (drive.Path() / "stopped").string()});
  EXPECT_EQ(stopped.exitStatus, 1);
  EXPECT_NE(stopped.errors.find("no longer matches the world's last tile.lst (from number 27 "
                                "on, ROCK.GRH the first)"),
            std::string::npos)
      << stopped.errors;
  EXPECT_FALSE(fs::exists(drive.Path() / "stopped"));

  // The order of tile.lst gives back the bundled world as it was built.
  TempFolder folder;
  fs::path built = RoundTrip(folder, game, {"--order", "tile.lst"});
  fs::path bundled = testing::BundledDriveC() / "gd" / "wander";
  EXPECT_EQ(Files(built), Files(bundled));
  EXPECT_EQ(TileOrder(built), TileOrder(bundled));
}

TEST(WorldMaking, NewThenBuildPlaysHeadlessThroughItsPortal) {
  TempFolder folder;
  fs::path src = folder.Path() / "myworld";
  ASSERT_EQ(Tools({"new", src.string()}).exitStatus, 0);
  EXPECT_NE(ReadAll(src / "portals.txt").find("# The portals of each map"), std::string::npos);
  testing::ProcessResult build =
      Tools({"build", src.string(), "-o", (folder.Path() / "drive").string()});
  ASSERT_EQ(build.exitStatus, 0) << build.errors;
  EXPECT_EQ(build.errors, "") << "the template builds without warnings";

  // From row 8, column 8 along the path, twelve steps right lead off the edge to the shore.
  std::string keys = "right";
  for (int step = 1; step < 12; ++step) {
    keys += ",right";
  }
  fs::path state = folder.Path() / "state.json";
  testing::ProcessResult run =
      RunProgram({WANDER_BINARY, "--headless", "--drive-c", (folder.Path() / "drive").string(),
                  "--keys", keys, "--clock", "12:00:00.00", "--state", state.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  nlohmann::json end = nlohmann::json::parse(ReadAll(state));
  EXPECT_EQ(end["currentMap"], "shore");
  EXPECT_EQ(end["heroCol"], 0);
  EXPECT_EQ(end["heroRow"], 8);
  EXPECT_EQ(Tools({"check", "--drive-c", (folder.Path() / "drive").string()}).output,
            "2 maps, 4 tiles, 10 portals: no problems\n");
}

// The mean 8-bit red, green and blue of the template's open meadow (rows 5..7, columns 4..12 of
// grass, all grass tiles) on the game's own start screen at the given clock.
std::array<double, 3> MeadowColour(const TempFolder& folder, const fs::path& drive,
                                   const std::string& clock) {
  fs::path shot = folder.Path() / "meadow.png";
  testing::ProcessResult run = RunProgram({WANDER_BINARY, "--headless", "--drive-c", drive.string(),
                                           "--clock", clock, "--screenshot", shot.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  auto image = platform::ReadIndexedPng(shot);
  if (!image) {
    ADD_FAILURE() << image.error();
    return {};
  }
  std::array<double, 3> sum{};
  int pixels = 0;
  for (int y = 5 * 16; y < 8 * 16; ++y) {
    for (int x = 4 * 16; x < 13 * 16; ++x) {
      std::size_t index = image->pixels[static_cast<std::size_t>(y * image->width + x)];
      for (std::size_t k = 0; k < 3; ++k) {
        sum[k] += image->paletteRgb[index * 3 + k];
      }
      ++pixels;
    }
  }
  for (double& component : sum) {
    component /= pixels;
  }
  return sum;
}

TEST(WorldMaking, NewTemplatesMeadowIsDarkAtNightAndGreenByDay) {
  // Given the template as new writes it, built.
  TempFolder folder;
  fs::path src = folder.Path() / "myworld";
  ASSERT_EQ(Tools({"new", src.string()}).exitStatus, 0);
  fs::path drive = folder.Path() / "drive";
  ASSERT_EQ(Tools({"build", src.string(), "-o", drive.string()}).exitStatus, 0);

  // At night the ground colour is dark grey with a few violet glints, not a violet field.
  std::array<double, 3> night = MeadowColour(folder, drive, "23:00:00.00");
  EXPECT_LT(night[0], 60.0);
  EXPECT_LT(night[2], 70.0);
  // At noon the same meadow is plainly green.
  std::array<double, 3> noon = MeadowColour(folder, drive, "12:00:00.00");
  EXPECT_GT(noon[1], 100.0);
  EXPECT_GT(noon[1], 3 * noon[0]);

  // Its remarks give the guide's advice: ground in 10, its light in 2.
  std::string palette = ReadAll(src / "palette.txt");
  EXPECT_NE(palette.find("paint the ground with 10 and its light with 2"), std::string::npos);
  EXPECT_NE(ReadAll(src / "legend.txt").find("g 10 grass"), std::string::npos);
}

TEST(WorldMaking, AMapRowThatStopsShortSaysWhatWasFoundAndWhatToDo) {
  // Given the template, whose maps/grass.txt holds three remark lines and then the 12 rows.
  TempFolder folder;
  fs::path src = folder.Path() / "myworld";
  ASSERT_EQ(Tools({"new", src.string()}).exitStatus, 0);
  const std::string grass = ReadAll(src / "maps" / "grass.txt");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < grass.size(); start = grass.find('\n', start) + 1) {
    lines.push_back(grass.substr(start, grass.find('\n', start) - start));
  }
  ASSERT_EQ(lines.size(), 15u);
  // The map with the trees drawn as #: in its top and bottom rows, or everywhere, and so at the
  // start of every row.
  auto hashed = [&](bool everyRow) {
    std::string text = lines[0] + "\nlegend # tree\n";
    for (std::size_t i = 3; i < lines.size(); ++i) {
      std::string row = lines[i];
      if (everyRow || i == 3 || i == lines.size() - 1) {
        std::ranges::replace(row, 'T', '#');
      }
      text += row + "\n";
    }
    return text;
  };
  std::string shortRow = grass;
  shortRow.erase(shortRow.find("Tgggggggppp"), 1);
  struct Case {
    const char* name;
    std::string map;
    std::string message;
  };
  const Case cases[] = {
      {"two rows of #", hashed(false),
       "grass.txt:3: expected 12 rows, found 10: 2 rows that begin with # were read as remarks "
       "(# starts a remark, so draw the first cell of a row with another character)"},
      {"every row begins with #", hashed(true),
       "grass.txt:3: expected 12 rows, found 0: 12 rows that begin with # were read as "
       "remarks"},
      {"a row of 19 cells", shortRow,
       "grass.txt:12: a row must hold exactly 20 cells; this one holds 19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(src / "maps" / "grass.txt", std::ios::binary) << c.map;
    testing::ProcessResult build =
        Tools({"build", src.string(), "-o", (folder.Path() / "drive").string()});
    EXPECT_EQ(build.exitStatus, 1);
    EXPECT_NE(build.errors.find(c.message), std::string::npos) << build.errors;
    EXPECT_FALSE(fs::exists(folder.Path() / "drive"));
  }
}

TEST(WorldMaking, ABuildThatCannotWriteTheGameFolderSaysWhereAndFails) {
  // Given a drive C that is a file, so that its gd/wander cannot be made.
  TempFolder folder;
  fs::path src = folder.Path() / "myworld";
  ASSERT_EQ(Tools({"new", src.string()}).exitStatus, 0);
  fs::path drive = folder.Path() / "drive";
  std::ofstream(drive) << "not a folder";

  testing::ProcessResult build = Tools({"build", src.string(), "-o", drive.string()});

  EXPECT_EQ(build.exitStatus, 1);
  EXPECT_NE(build.errors.find("wander-tools: error: "), std::string::npos) << build.errors;
  EXPECT_NE(build.errors.find((drive / "gd" / "wander").string()), std::string::npos)
      << build.errors;
  EXPECT_EQ(build.output, "");
}

}  // namespace
}  // namespace wander::tools

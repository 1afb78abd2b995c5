// The Tiled round trip through the real Tiled, run headless: the bundled world exported, each
// map and the tileset converted by Tiled between its formats, imported into world sources,
// built and compared byte for byte; and a map edited as Tiled writes it. Skipped where Tiled is
// missing, except under CI=true, where that fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "file_bytes.hpp"
#include "pictures/pictures.hpp"
#include "pictures/render.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"
#include "tiled/game_folder.hpp"
#include "tiled/tiled_project.hpp"
#include "tiled/tiled_world_file.hpp"

namespace wander::tools::tiled {
namespace {

namespace fs = std::filesystem;

using testing::Joined;
using testing::ReadFile;
using testing::WriteFile;

fs::path FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return {};
}

class RealTiled : public ::testing::Test {
 protected:
  void SetUp() override {
    tiled_ = FindProgram("tiled");
    if (tiled_.empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << "Tiled is not installed (scripts/setup.sh test installs it)";
      }
      GTEST_SKIP() << "Tiled is not installed; scripts/setup.sh test installs it";
    }
    fs::path runtime = home_.MakeFolder("runtime");
    fs::permissions(runtime, fs::perms::owner_all);
    // Tiled without a display, its settings in a home of the test's own.
    SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    SetEnvironment("XDG_RUNTIME_DIR", runtime.string());
    SetEnvironment("HOME", home_.Path().string());
    Findings exported = ExportTiled(testing::BundledDriveC(), project_.Path());
    ASSERT_TRUE(exported.Ok()) << Joined(exported.errors);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  // Sets a variable of the environment for the test, as it was again after it.
  void SetEnvironment(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  // Has Tiled convert a map or a tileset ("--export-map"/"--export-tileset") to a format.
  void Convert(const char* what, const char* format, const fs::path& from, const fs::path& to,
               bool embed = false) {
    std::vector<std::string> arguments = {tiled_.string(), what, format, from.string(),
                                          to.string()};
    if (embed) {
      arguments.insert(arguments.begin() + 1, "--embed-tilesets");
    }
    testing::ProcessResult result = testing::RunProgram(arguments, std::string(), 60);
    ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
    ASSERT_TRUE(fs::exists(to)) << "Tiled wrote no " << to;
  }

  // Every map of a project converted by Tiled in a copy of the project, which keeps its
  // tileset, pictures, palette and sprites: an import reads only files inside the project.
  void ConvertMaps(const fs::path& from, const fs::path& to, const char* format,
                   const char* extension, bool embed) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(from / "maps")) {
      fs::path copied = to / "maps" / entry.path().filename();
      fs::path target = to / "maps" / entry.path().stem();
      target += extension;
      Convert("--export-map", format, copied, target, embed);
      fs::remove(copied);
    }
  }

  // A copy of a project whose maps and tileset Tiled has saved as JSON (.tmj, tiles.tsj), the
  // maps pointing at that tileset.
  void ConvertToJson(const fs::path& from, const fs::path& to) {
    ConvertMaps(from, to, "json", ".tmj", false);
    Convert("--export-tileset", "json", to / TilesetFileName, to / "tiles.tsj");
    for (const auto& entry : fs::directory_iterator(to / "maps")) {
      nlohmann::json map = nlohmann::json::parse(ReadFile(entry.path()));
      ASSERT_EQ(map["tilesets"].size(), 1u);
      map["tilesets"][0]["source"] = "../tiles.tsj";
      WriteFile(entry.path(), map.dump(1));
    }
  }

  // Imports a project into world sources, builds them, and compares every game file with the
  // bundled world's.
  void ExpectTheBundledGameFiles(const fs::path& project) {
    testing::TempFolder sources;
    testing::TempFolder drive;
    testing::ProcessResult imported = testing::RunProgram(
        {WANDER_TOOLS_BINARY, "tiled", "import", project.string(), "-o", sources.Path().string()});
    ASSERT_EQ(imported.exitStatus, 0) << imported.errors;
    EXPECT_EQ(imported.errors, "") << "no warnings";
    testing::ProcessResult built = testing::RunProgram(
        {WANDER_TOOLS_BINARY, "build", sources.Path().string(), "-o", drive.Path().string()});
    ASSERT_EQ(built.exitStatus, 0) << built.errors;
    const fs::path bundled = testing::BundledDriveC() / "gd" / "wander";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundled)) {
      // A game played on the bundled world leaves its kept tile order, no file of the world.
      if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.')) {
        fs::path relative = fs::relative(entry.path(), bundled);
        EXPECT_EQ(ReadFile(drive.Path() / "gd" / "wander" / relative), ReadFile(entry.path()))
            << relative;
        ++files;
      }
    }
    EXPECT_EQ(files, 4 + 7 + 55 + 4);  // palette, boundary, portal and tile lists; maps; tiles
    // The tile order: the listing by time gives the numbers of the tileset.
    WorldEntries world;
    ASSERT_TRUE(ReadGameFolder(drive.Path(), world).Ok());
    WorldEntries original;
    ASSERT_TRUE(ReadGameFolder(testing::BundledDriveC(), original).Ok());
    ASSERT_EQ(world.tiles.size(), original.tiles.size());
    for (std::size_t n = 0; n < world.tiles.size(); ++n) {
      EXPECT_EQ(world.tiles[n].name, original.tiles[n].name) << "tile number " << n + 1;
    }
  }

  fs::path tiled_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  testing::TempFolder home_;
  testing::TempFolder project_;
};

TEST_F(RealTiled, JsonMapsAndTilesetAndBackToXmlGiveTheSameGameFiles) {
  // JSON: the tileset as .tsj, the maps as .tmj pointing at it, as Tiled leaves a project
  // whose files were all saved as JSON.
  testing::TempFolder json;
  ConvertToJson(project_.Path(), json.Path());
  ExpectTheBundledGameFiles(json.Path());

  // And back: Tiled writes each JSON map as XML again, with the tileset embedded.
  testing::TempFolder xml;
  ConvertMaps(json.Path(), xml.Path(), "tmx", ".tmx", true);
  ExpectTheBundledGameFiles(xml.Path());
}

TEST_F(RealTiled, OverTilesAndSpritesComeBackAsSourcesOfTheSameGameFilesInBothFormats) {
  // Given the sources "new" writes, whose tree and hero sprites stand over grass: exported with
  // their ground as properties, kept by Tiled in either format, and imported as sources again.
  testing::TempFolder sources;
  fs::path original = sources.Path() / "original";
  ASSERT_EQ(testing::RunProgram({WANDER_TOOLS_BINARY, "new", original.string()}).exitStatus, 0);
  testing::TempFolder xml;
  testing::ProcessResult exported = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "tiled", "export", original.string(), "-o", xml.Path().string()});
  ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
  testing::TempFolder json;
  ConvertToJson(xml.Path(), json.Path());
  testing::TempFolder drives;
  ASSERT_EQ(testing::RunProgram({WANDER_TOOLS_BINARY, "build", original.string(), "-o",
                                 (drives.Path() / "original").string()})
                .exitStatus,
            0);
  for (const auto& [format, project] : {std::pair{"tmx", xml.Path()}, {"tmj", json.Path()}}) {
    SCOPED_TRACE(format);
    fs::path imported = sources.Path() / format;
    testing::ProcessResult result = testing::RunProgram(
        {WANDER_TOOLS_BINARY, "tiled", "import", project.string(), "-o", imported.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.errors, "") << "no warnings";
    // Then the manifest says again what stands over what.
    std::string manifest = ReadFile(imported / "tiles.manifest");
    for (const char* line :
         {"\ntree 1 over grass\n", "\nsprite ashup over grass\n", "\nsprite ashrt over grass\n",
          "\nsprite ashdn over grass\n", "\nsprite ashlt over grass\n"}) {
      EXPECT_NE(manifest.find(line), std::string::npos) << line << " in\n" << manifest;
    }
    // And the sources build to the same bytes of every game file.
    fs::path drive = drives.Path() / format;
    result = testing::RunProgram(
        {WANDER_TOOLS_BINARY, "build", imported.string(), "-o", drive.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const fs::path game = drives.Path() / "original" / "gd" / "wander";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
      if (entry.is_regular_file()) {
        fs::path relative = fs::relative(entry.path(), game);
        EXPECT_EQ(ReadFile(drive / "gd" / "wander" / relative), ReadFile(entry.path())) << relative;
        ++files;
      }
    }
    EXPECT_GT(files, 10);
  }
}

TEST_F(RealTiled, MapsWithEmbeddedTilesetsGiveTheSameGameFiles) {
  testing::TempFolder json;
  ConvertMaps(project_.Path(), json.Path(), "json", ".tmj", true);
  ExpectTheBundledGameFiles(json.Path());
}

TEST_F(RealTiled, AMapEditedAsTiledWritesItImportsAsExpected) {
  // Given grass as Tiled writes it in JSON: the cell at row 1, column 1 becomes a tree (tile
  // 24), the first portal (to the woods, at row -1, column 7) moves to row 0, column 0, and a
  // portal back into the meadow is added at row 5, column 5 with the option STAYX+1.
  fs::path json = project_.Path() / "grass.tmj";
  Convert("--export-map", "json", project_.Path() / "maps" / "grass.tmx", json);
  nlohmann::json map = nlohmann::json::parse(ReadFile(json));
  nlohmann::json& cells = map["layers"][0]["data"];
  cells[1 * 20 + 1] = 24;
  nlohmann::json& objects = map["layers"][1]["objects"];
  ASSERT_EQ(objects[0]["x"], 112);
  objects[0]["x"] = 0;
  objects[0]["y"] = 0;
  nlohmann::json added = objects[0];
  added["id"] = 99;
  added["name"] = "grass";
  added["x"] = 80;
  added["y"] = 80;
  added["properties"] = {{{"name", "destination"}, {"type", "string"}, {"value", "grass"}},
                         {{"name", "option"}, {"type", "string"}, {"value", "STAYX+1"}}};
  objects.push_back(added);
  WriteFile(json, map.dump(1));
  // Tiled itself writes the edited map back over the exported one.
  Convert("--export-map", "tmx", json, project_.Path() / "maps" / "grass.tmx");
  fs::remove(json);

  testing::TempFolder drive;
  Findings imported = ImportTiled(project_.Path(), drive.Path());
  ASSERT_TRUE(imported.Ok()) << Joined(imported.errors);
  WorldEntries edited;
  ASSERT_TRUE(ReadGameFolder(drive.Path(), edited).Ok());
  WorldEntries original;
  ASSERT_TRUE(ReadGameFolder(testing::BundledDriveC(), original).Ok());
  auto grass = [](WorldEntries& world) {
    return *std::ranges::find(world.maps, "grass", &MapEntry::name);
  };
  MapEntry before = grass(original);
  MapEntry after = grass(edited);
  EXPECT_EQ(after.tiles[21], 24);
  after.tiles[21] = before.tiles[21];
  EXPECT_EQ(after.tiles, before.tiles) << "only the one cell changed";
  ASSERT_EQ(after.portals.size(), before.portals.size() + 1);
  EXPECT_EQ(after.portals[0].row, 0);
  EXPECT_EQ(after.portals[0].col, 0);
  EXPECT_EQ(after.portals[0].destination, "woods");
  for (std::size_t k = 1; k < before.portals.size(); ++k) {
    EXPECT_EQ(after.portals[k].row, before.portals[k].row);
    EXPECT_EQ(after.portals[k].col, before.portals[k].col);
  }
  const PortalEntry& last = after.portals.back();
  EXPECT_EQ(last.row, 5);
  EXPECT_EQ(last.col, 5);
  EXPECT_EQ(last.destination, "grass");
  EXPECT_EQ(last.option, "STAYX+1");
  // The other maps are as they were.
  EXPECT_EQ(ReadFile(drive.Path() / "gd" / "wander" / "maps" / "woods.map"),
            ReadFile(testing::BundledDriveC() / "gd" / "wander" / "maps" / "woods.map"));
}

}  // namespace
}  // namespace wander::tools::tiled

namespace wander::tools::tiled {
namespace {

TEST_F(RealTiled, TiledsOwnRasterizerDrawsEachMapAsTheGameDoesButForTheHoursColours) {
  // A second opinion on the tileset: tmxrasterizer, from the same package, draws each exported
  // map from the tile pictures; every pixel but those of attributes 2 and 10 (tinted by the hour
  // when the game starts) is the colour the game's own drawing gives it.
  fs::path rasterizer = FindProgram("tmxrasterizer");
  ASSERT_FALSE(rasterizer.empty()) << "tmxrasterizer comes with tiled";
  int maps = 0;
  for (const auto& entry : fs::directory_iterator(project_.Path() / "maps")) {
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    fs::path png = home_.Path() / (name + ".png");
    testing::ProcessResult result = testing::RunProgram(
        {rasterizer.string(), "--hide-layer", PortalLayerName, entry.path().string(), png.string()},
        std::string(), 60);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    auto drawn = ReadRgbPng(png);
    ASSERT_TRUE(drawn) << drawn.error();
    ASSERT_EQ(drawn->width, 320);
    ASSERT_EQ(drawn->height, 192);
    platform::VideoMemory game = RenderMap(testing::BundledDriveC(), name, 12, std::nullopt);
    int compared = 0;
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 320; ++x) {
        std::uint8_t attribute = game.frameBuffer[static_cast<std::size_t>(y * 320 + x)];
        if (attribute == 2 || attribute == 10) {
          continue;
        }
        Rgb expected{};
        for (std::size_t c = 0; c < 3; ++c) {
          expected[c] = platform::DacTo8Bit(game.dacRegisters[attribute * 3u + c]);
        }
        ASSERT_EQ(drawn->At(x, y), expected) << "at " << x << ", " << y;
        ++compared;
      }
    }
    EXPECT_GT(compared, 320 * 192 / 8);
    ++maps;
  }
  EXPECT_EQ(maps, 7);
}

}  // namespace
}  // namespace wander::tools::tiled

namespace wander::tools::tiled {
namespace {

TEST_F(RealTiled, TheWorldFileShowsEveryMapBesideTheMapsItsEdgesLeadTo) {
  // Given the exported bundled world, drawn whole by Tiled's rasterizer from its world file.
  fs::path rasterizer = FindProgram("tmxrasterizer");
  ASSERT_FALSE(rasterizer.empty()) << "tmxrasterizer comes with tiled";
  auto draw = [&](const fs::path& file, const fs::path& png) {
    testing::ProcessResult result = testing::RunProgram(
        {rasterizer.string(), "--hide-layer", PortalLayerName, file.string(), png.string()},
        std::string(), 60);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    auto drawn = ReadRgbPng(png);
    EXPECT_TRUE(drawn) << drawn.error();
    return drawn ? *drawn : RgbImage();
  };
  RgbImage whole = draw(project_.Path() / WorldFileName, home_.Path() / "world.png");

  // Then grass's edges lead up to the woods and right to the lake, and those maps stand there.
  WorldEntries world;
  ASSERT_TRUE(ReadGameFolder(testing::BundledDriveC(), world).Ok());
  std::map<std::string, std::pair<int, int>> slots = WorldSlots(world);
  ASSERT_EQ(slots.size(), 7u) << "every map placed";
  EXPECT_EQ(slots["grass"], std::pair(0, 0));
  EXPECT_EQ(slots["woods"], std::pair(0, -1));
  EXPECT_EQ(slots["lake"], std::pair(1, 0));
  std::set<std::pair<int, int>> distinct;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  for (const auto& [name, slot] : slots) {
    distinct.insert(slot);
    left = std::min(left, slot.first);
    top = std::min(top, slot.second);
    right = std::max(right, slot.first);
    bottom = std::max(bottom, slot.second);
  }
  EXPECT_EQ(distinct.size(), slots.size()) << "no map over another";
  ASSERT_EQ(whole.width, (right - left + 1) * 320);
  ASSERT_EQ(whole.height, (bottom - top + 1) * 192);
  // And each map's part of the world is that map as Tiled draws it alone.
  for (const auto& [name, slot] : slots) {
    SCOPED_TRACE(name);
    RgbImage alone =
        draw(project_.Path() / "maps" / (name + ".tmx"), home_.Path() / (name + ".png"));
    ASSERT_EQ(alone.width, 320);
    int x0 = (slot.first - left) * 320;
    int y0 = (slot.second - top) * 192;
    for (int y = 0; y < 192; y += 3) {
      for (int x = 0; x < 320; x += 3) {
        ASSERT_EQ(whole.At(x0 + x, y0 + y), alone.At(x, y)) << "at " << x << ", " << y;
      }
    }
  }
}

TEST_F(RealTiled, ANewPortalObjectOffersDestinationAndOption) {
  // Given a portal object with no properties, as one drawn anew, and the object types of the
  // export where Tiled looks for them when no project is open.
  nlohmann::json project = nlohmann::json::parse(ReadFile(project_.Path() / ProjectFileName));
  EXPECT_EQ(project["folders"], nlohmann::json::array({"."}));
  ASSERT_EQ(project["objectTypesFile"], ObjectTypesFileName);
  fs::path types = home_.Path() / ".local" / "share" / "tiled";
  fs::create_directories(types);
  fs::copy_file(project_.Path() / ObjectTypesFileName, types / "objecttypes.xml");
  fs::path json = project_.Path() / "maps" / "bare.tmj";
  Convert("--export-map", "json", project_.Path() / "maps" / "grass.tmx", json);
  nlohmann::json map = nlohmann::json::parse(ReadFile(json));
  nlohmann::json& portal = map["layers"][1]["objects"][0];
  ASSERT_EQ(portal["type"], PortalType);
  portal.erase("properties");
  WriteFile(json, map.dump(1));

  // When Tiled gives every object the properties of its type.
  fs::path resolved = project_.Path() / "maps" / "resolved.tmj";
  std::vector<std::string> arguments = {tiled_.string(), "--resolve-types-and-properties",
                                        "--export-map",  "json",
                                        json.string(),   resolved.string()};
  testing::ProcessResult result = testing::RunProgram(arguments, std::string(), 60);
  ASSERT_EQ(result.exitStatus, 0) << result.errors;

  // Then the new portal has both, empty, ready to be filled in.
  nlohmann::json properties =
      nlohmann::json::parse(ReadFile(resolved))["layers"][1]["objects"][0]["properties"];
  EXPECT_EQ(properties, nlohmann::json::parse(R"([
      {"name": "destination", "type": "string", "value": ""},
      {"name": "option", "type": "string", "value": ""}])"));
}

}  // namespace
}  // namespace wander::tools::tiled

// A Tiled project judged as the game needs it: its tilesets, maps and portal objects.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include "app/common/bounded_read.hpp"
#include "app/common/target_folder.hpp"
#include "pictures/converters.hpp"
#include "sources/source_files.hpp"
#include "sources/world_source.hpp"
#include "tiled_files.hpp"
#include "tiled_project.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

// Both numbers count from 0, so the top left cell is "row 0, column 0".
std::string CellName(int row, int col) {
  return "row " + std::to_string(row) + ", column " + std::to_string(col);
}

// The id is given even for a named object, since names may be missing or repeated: object 7
// "gate".
std::string ObjectName(const TiledObject& object) {
  std::string text = "object " + std::to_string(object.id);
  if (!object.name.empty()) {
    text += " \"" + object.name + "\"";
  }
  return text;
}

// Takes the names the caller understands and warns of each other one; callers pass an empty set
// where no property has a meaning.
void WarnProperties(const std::vector<TiledProperty>& properties,
                    const std::set<std::string>& known, const std::string& where,
                    Findings& findings) {
  for (const TiledProperty& property : properties) {
    if (!known.contains(property.name)) {
      findings.warnings.push_back(where + ": the property \"" + property.name +
                                  "\" means nothing to the game; it is left out");
    }
  }
}

// The first property of that name wins. The pointer aims into the given vector, so it holds only
// while that vector lives unchanged; null means absent, which differs from present with an empty
// value.
const TiledProperty* FindProperty(const std::vector<TiledProperty>& properties,
                                  const std::string& name) {
  auto found = std::ranges::find(properties, name, &TiledProperty::name);
  return found == properties.end() ? nullptr : &*found;
}

// The world's tiles as one tileset gives them: tile number n is the n-th tile by id.
struct JudgedTileset {
  // tiles and pictures grow together: index n - 1 in both belongs to tile number n, and numberOfId
  // holds these numbers counted from 1.
  std::vector<TileEntry> tiles;
  std::vector<fs::path> pictures;                 // per tile, the PNG file
  std::map<int, int> numberOfId;                  // Tiled tile id -> tile number
  std::map<std::string, std::string> spriteOver;  // from the tileset's "over NAME" properties
};

// Gathers as many problems as it can in one pass instead of stopping at the first. A tileset comes
// back even when errors were found, so only findings tells whether it is usable.
JudgedTileset JudgeTileset(const TiledTileset& tileset, const fs::path& project,
                           Findings& findings) {
  JudgedTileset judged;
  const std::string where = ShownInProject(tileset.file, project);
  if (tileset.tileWidth != world::TileSize || tileset.tileHeight != world::TileSize) {
    findings.errors.push_back(where + ": tiles of " + std::to_string(tileset.tileWidth) + " x " +
                              std::to_string(tileset.tileHeight) +
                              " pixels; the game's tiles are 16 x 16");
  }
  if (tileset.sheetImage) {
    findings.errors.push_back(where +
                              ": the tileset is cut from one picture; the game needs a picture "
                              "per tile (a tileset that is a collection of images)");
    // A sheet has no picture per tile, so the checks below would only repeat this error for its
    // tiles.
    return judged;
  }
  std::set<std::string> spriteProperties;
  for (const std::string& sprite : SpriteNames) {
    std::string property = SpriteOverPrefix + sprite;
    if (const TiledProperty* over = FindProperty(tileset.properties, property)) {
      judged.spriteOver[sprite] = over->value;
    }
    // The name is recorded whether or not the tileset has the property, so the set holds the full
    // list of known names for the warning pass.
    spriteProperties.insert(property);
  }
  WarnProperties(tileset.properties, spriteProperties, where, findings);
  // The tileset is const and its tiles may stand in any order, so pointers to them are sorted
  // instead.
  std::vector<const TiledTile*> tiles;
  for (const TiledTile& tile : tileset.tiles) {
    tiles.push_back(&tile);
  }
  std::ranges::sort(tiles, {}, &TiledTile::id);
  std::set<std::string> names;
  int expectedId = 0;
  for (const TiledTile* tile : tiles) {
    const std::string tileWhere = where + ": tile id " + std::to_string(tile->id);
    if (tile->id < 0) {
      findings.errors.push_back(where + ": a tile without an id");
      continue;
    }
    // Ids 0, 1 and 3 warn at 3 that 2 was skipped, and these tiles become numbers 1, 2 and 3.
    // Cells still find their tile, because they are looked up by id through numberOfId.
    if (tile->id != expectedId) {
      findings.warnings.push_back(tileWhere + ": the ids before it skip " +
                                  std::to_string(expectedId) +
                                  "; tiles are numbered by their place, so the numbers close up");
    }
    // Moved on before the picture is checked, so a tile refused below does not also make the next
    // one look like a gap.
    expectedId = tile->id + 1;
    if (tile->image.empty()) {
      findings.errors.push_back(tileWhere + ": has no picture");
      continue;
    }
    // The tile's name is its picture's file name in lower case, so Grass.PNG gives the tile
    // "grass".
    std::string name = LowerCase(tile->image.stem().string());
    if (!IsSourceName(name) || LowerCase(tile->image.extension().string()) != ".png") {
      findings.errors.push_back(tileWhere + ": the picture \"" + tile->image.filename().string() +
                                "\" is not named NAME.png with 1..8 lower-case letters, digits, _ "
                                "or -, as the world's tile files are");
      continue;
    }
    // Names are compared after lowering and without their folder, so a/Grass.png and b/grass.png
    // clash.
    if (!names.insert(name).second) {
      findings.errors.push_back(tileWhere + ": a second tile with the picture " + name + ".png");
      continue;
    }
    // This check comes before PngSize, so a picture outside the project is refused without being
    // opened.
    if (std::string outside = OutsideProject(project, tile->image); !outside.empty()) {
      findings.errors.push_back(tileWhere + ": the picture " +
                                ShownInProject(tile->image, project) + " " + outside);
      continue;
    }
    // The size the picture declares; nothing of it is unpacked here.
    auto size = PngSize(tile->image);
    if (!size) {
      findings.errors.push_back(tileWhere + ": the picture " +
                                ShownInProject(tile->image, project) + " is missing or no PNG");
      continue;
    }
    // A tile of the wrong size is reported but keeps its number; otherwise every cell using it
    // would be reported as lacking a tile too.
    if (size->first != world::TileSize || size->second != world::TileSize) {
      findings.errors.push_back(tileWhere + ": the picture " +
                                ShownInProject(tile->image, project) + " is " +
                                std::to_string(size->first) + " x " + std::to_string(size->second) +
                                "; a tile is 16 x 16");
    }
    TileEntry entry{name, false, {}};
    // Without the property a tile does not block; with an unreadable value it is an error and the
    // entry stays non-blocking.
    if (const TiledProperty* blocking = FindProperty(tile->properties, "blocking")) {
      if (blocking->value == "true" || blocking->value == "1") {
        entry.blocking = true;
      } else if (blocking->value != "false" && blocking->value != "0") {
        findings.errors.push_back(tileWhere + ": blocking is \"" + blocking->value +
                                  "\"; it must be true or false");
      }
    }
    // Stored without a check for now, since the tile named may have a higher id and not be in the
    // list yet.
    if (const TiledProperty* over = FindProperty(tile->properties, OverProperty)) {
      entry.over = over->value;
    }
    WarnProperties(tile->properties, {"blocking", OverProperty}, tileWhere, findings);
    if (!tile->type.empty()) {
      findings.warnings.push_back(tileWhere + ": the type \"" + tile->type +
                                  "\" means nothing to the game; it is left out");
    }
    if (tile->animated) {
      findings.warnings.push_back(tileWhere +
                                  ": the game does not animate tiles; only the "
                                  "tile's own picture is used");
    }
    if (tile->collisionShapes) {
      findings.warnings.push_back(tileWhere +
                                  ": collision shapes mean nothing to the game (a "
                                  "tile blocks as a whole); they are left out");
    }
    judged.tiles.push_back(entry);
    judged.pictures.push_back(tile->image);
    // Taken after the push, so the first accepted tile gets number 1. A refused tile never reaches
    // this line and uses up no number.
    judged.numberOfId[tile->id] = static_cast<int>(judged.tiles.size());
  }
  // Looks only among accepted tiles, so an "over" naming a tile refused above is reported as well.
  auto groundKnown = [&](const std::string& ground) {
    return std::ranges::find(judged.tiles, ground, &TileEntry::name) != judged.tiles.end();
  };
  for (const TileEntry& tile : judged.tiles) {
    if (!tile.over.empty() && !groundKnown(tile.over)) {
      findings.errors.push_back(where + ": tile " + tile.name + ": over \"" + tile.over +
                                "\" names no tile of the tileset");
    }
  }
  for (const auto& [sprite, ground] : judged.spriteOver) {
    if (!groundKnown(ground)) {
      findings.errors.push_back(where + ": " + SpriteOverPrefix + sprite + " \"" + ground +
                                "\" names no tile of the tileset");
    }
  }
  if (judged.tiles.empty()) {
    findings.errors.push_back(where + ": the tileset has no tiles");
  }
  if (judged.tiles.size() > static_cast<std::size_t>(world::MaxTiles)) {
    findings.errors.push_back(where + ": " + std::to_string(judged.tiles.size()) +
                              " tiles; the game numbers at most 480");
  }
  return judged;
}

// Compares what the maps rely on: the order, names, blocking and grounds of the tiles, the ids
// behind their numbers and the sprites' grounds. The picture paths take no part, so copies of one
// tileset in different folders can be equal.
bool SameTiles(const JudgedTileset& a, const JudgedTileset& b) {
  // The equal sizes established here let the loop below index both lists with one counter.
  if (a.tiles.size() != b.tiles.size() || a.numberOfId != b.numberOfId ||
      a.spriteOver != b.spriteOver) {
    return false;
  }
  for (std::size_t n = 0; n < a.tiles.size(); ++n) {
    if (a.tiles[n].name != b.tiles[n].name || a.tiles[n].blocking != b.tiles[n].blocking ||
        a.tiles[n].over != b.tiles[n].over) {
      return false;
    }
  }
  return true;
}

// Turns the maps folder into WorldEntries. Read lists the map files and judges each map; TilesetOf
// finds its tileset and holds it to the world's one; ReadCells and ReadObjects then fill the map's
// entry. Problems are collected in findings_, so one bad map does not hide those of the next.
class ProjectReader {
 public:
  ProjectReader(fs::path project, Findings& findings)
      : project_(std::move(project)), findings_(findings) {}

  // Must run before Pictures, which is empty until a map's tileset has been accepted.
  void Read(WorldEntries& world);
  // The PNG of each tile of the world's tileset, by tile number from 1 at index 0.
  const std::vector<fs::path>& Pictures() const { return pictures_; }

 private:
  // Null means the map cannot be used and the reason is already in findings_.
  const JudgedTileset* TilesetOf(const TiledMap& map);
  void ReadCells(const TiledMap& map, const TiledLayer& layer, std::uint32_t firstGid,
                 const JudgedTileset& tileset, MapEntry& entry);
  void ReadObjects(const TiledMap& map, const TiledLayer& layer, MapEntry& entry);

  fs::path project_;
  // Held by reference, so the caller's Findings must outlive the reader.
  Findings& findings_;
  // Keyed by resolved path, so maps sharing a file share one judgement and its findings appear
  // once. A std::map does not move its elements on insertion, which world_ depends on.
  std::map<fs::path, JudgedTileset> external_;
  std::deque<JudgedTileset> embedded_;  // a deque: world_ may point into it
  // The tileset of the first map to have one accepted; later maps are measured against it, and
  // worldFrom_ names that map in the error.
  const JudgedTileset* world_ = nullptr;
  std::string worldFrom_;
  std::vector<fs::path> pictures_;
};

const JudgedTileset* ProjectReader::TilesetOf(const TiledMap& map) {
  const std::string where = ShownInProject(map.file, project_);
  if (map.tilesets.empty()) {
    findings_.errors.push_back(where + ": uses no tileset");
    return nullptr;
  }
  if (map.tilesets.size() > 1) {
    findings_.errors.push_back(where + ": uses a second tileset (firstgid " +
                               std::to_string(map.tilesets[1].firstGid) +
                               "); the world has one tileset for all its maps");
    return nullptr;
  }
  const TiledTilesetUse& use = map.tilesets.front();
  const JudgedTileset* judged = nullptr;
  if (use.embedded) {
    // An embedded tileset belongs to one map, so it is judged anew for each map and its findings
    // may repeat.
    embedded_.push_back(JudgeTileset(*use.embedded, project_, findings_));
    judged = &embedded_.back();
  } else {
    std::error_code status;
    // Different spellings of one path, such as ../tiles/a.tsx and ./../tiles/a.tsx, resolve to the
    // same key.
    fs::path key = fs::weakly_canonical(use.source, status);
    auto found = external_.find(key);
    if (found == external_.end()) {
      // Checked before the file is read. A tileset refused here or unreadable below is not stored,
      // so each map using it gets its own error.
      if (std::string outside = OutsideProject(project_, use.source); !outside.empty()) {
        findings_.errors.push_back(where + ": its tileset " + use.source.string() + " " + outside);
        return nullptr;
      }
      auto tileset = ReadTiledTileset(use.source);
      if (!tileset) {
        findings_.errors.push_back(where + ": its tileset: " + tileset.error());
        return nullptr;
      }
      found = external_.emplace(key, JudgeTileset(*tileset, project_, findings_)).first;
    }
    judged = &found->second;
  }
  // The first tileset to get here sets the standard, even if JudgeTileset found errors in it.
  if (world_ == nullptr) {
    world_ = judged;
    worldFrom_ = where;
    pictures_ = judged->pictures;
  } else if (judged != world_ && !SameTiles(*judged, *world_)) {
    findings_.errors.push_back(where + ": its tileset differs from the one of " + worldFrom_ +
                               "; the world has one tileset for all its maps");
    return nullptr;
  }
  return judged;
}

void ProjectReader::ReadCells(const TiledMap& map, const TiledLayer& layer, std::uint32_t firstGid,
                              const JudgedTileset& tileset, MapEntry& entry) {
  const std::string where = ShownInProject(map.file, project_) + ": layer \"" + layer.name + "\"";
  if (!layer.dataProblem.empty()) {
    findings_.errors.push_back(where + ": " + layer.dataProblem);
    return;
  }
  // The sides are compared as well as the count, since 30 x 8 also makes 240 cells but would put
  // tiles in the wrong rows. The count also catches data that is too short or too long, and keeps
  // the index below in range.
  if (layer.width != world::MapColumns || layer.height != world::MapRows ||
      layer.gids.size() != static_cast<std::size_t>(world::MapCellCount)) {
    findings_.errors.push_back(where + ": " + std::to_string(layer.gids.size()) +
                               " cells; a map has 20 x 12 = 240");
    return;
  }
  for (int cell = 0; cell < world::MapCellCount; ++cell) {
    std::uint32_t gid = layer.gids[static_cast<std::size_t>(cell)];
    // Cells run row by row: with 20 columns, cell 45 is row 2, column 5.
    const std::string cellWhere =
        where + ": " + CellName(cell / world::MapColumns, cell % world::MapColumns);
    // Tested first because the flags share the number with the tile. Past this point gid is below
    // 0x10000000, so the cast to int below cannot overflow.
    if ((gid & FlipFlags) != 0) {
      findings_.errors.push_back(cellWhere +
                                 ": the tile is flipped or rotated; the game draws tiles only "
                                 "as their pictures stand");
      continue;
    }
    if (gid == 0) {
      findings_.errors.push_back(cellWhere + ": no tile; every cell of a map needs one");
      continue;
    }
    // The subtraction is unsigned: gid 3 with firstGid 5 would wrap to 4294967294, so smaller gids
    // go straight to "not found". With firstGid 1, gid 4 is the tile with id 3.
    auto found = gid >= firstGid ? tileset.numberOfId.find(static_cast<int>(gid - firstGid))
                                 : tileset.numberOfId.end();
    if (found == tileset.numberOfId.end()) {
      findings_.errors.push_back(cellWhere + ": tile " + std::to_string(gid) +
                                 ", which the tileset lacks");
      // Only this cell is passed over, so a single run reports each bad cell of the layer.
      continue;
    }
    entry.tiles[static_cast<std::size_t>(cell)] = found->second;
  }
}

void ProjectReader::ReadObjects(const TiledMap& map, const TiledLayer& layer, MapEntry& entry) {
  const std::string layerWhere =
      ShownInProject(map.file, project_) + ": layer \"" + layer.name + "\"";
  WarnProperties(layer.properties, {}, layerWhere, findings_);
  for (const TiledObject& object : layer.objects) {
    const std::string where = layerWhere + ": " + ObjectName(object);
    const TiledProperty* destination = FindProperty(object.properties, "destination");
    // Either sign makes an object a portal: the type, or a destination property. An object with
    // neither is merely left out, while one that has the type but no destination is an error.
    if (object.type != PortalType && destination == nullptr) {
      findings_.warnings.push_back(where +
                                   (object.type.empty() ? "" : " of type \"" + object.type + "\"") +
                                   " means nothing to the game; it is left out");
      continue;
    }
    if (destination == nullptr || destination->value.empty()) {
      findings_.errors.push_back(where +
                                 ": a portal without a destination (the property "
                                 "\"destination\", the name of a map)");
      continue;
    }
    const double size = world::TileSize;
    // Far off the grid is no cell either, and is never turned into a whole number.
    const double far = size * 1024;
    // Exact comparison works on these doubles because multiples of 16 are represented exactly. An
    // infinite or NaN coordinate fails too, since its fmod is NaN and never equals 0.
    bool onCell = object.shape == "rectangle" && object.rotation == 0 && object.width == size &&
                  object.height == size && std::fmod(object.x, size) == 0 &&
                  std::fmod(object.y, size) == 0 && std::abs(object.x) < far &&
                  std::abs(object.y) < far;
    // x 48 gives column 3 and x -16 gives column -1, a cell off the left edge. The 0 for a failed
    // check is only a filler, as !onCell below ends the test before it is used.
    int col = onCell ? static_cast<int>(std::floor(object.x / size)) : 0;
    int row = onCell ? static_cast<int>(std::floor(object.y / size)) : 0;
    if (!onCell || !PortalCellAllowed(row, col)) {
      findings_.errors.push_back(
          where +
          ": not on a cell (a portal is a 16 x 16 rectangle on the grid or one cell off "
          "its edge; this one is a " +
          object.shape + " at x " + std::to_string(object.x) + ", y " + std::to_string(object.y) +
          ", " + std::to_string(object.width) + " x " + std::to_string(object.height) + ")");
      continue;
    }
    PortalEntry portal;
    portal.row = row;
    portal.col = col;
    portal.destination = destination->value;
    portal.objectId = object.id;
    // The option is optional; without it the entry keeps its default.
    if (const TiledProperty* option = FindProperty(object.properties, "option")) {
      portal.option = option->value;
    }
    WarnProperties(object.properties, {"destination", "option"}, where, findings_);
    entry.portals.push_back(std::move(portal));
  }
}

void ProjectReader::Read(WorldEntries& world) {
  std::map<std::string, fs::path> files;
  std::error_code status;
  // With the error code, a missing maps folder gives an empty loop and sets status instead of
  // throwing. Subfolders are not entered.
  for (const auto& item : fs::directory_iterator(project_ / "maps", status)) {
    std::string extension = LowerCase(item.path().extension().string());
    if (extension != ".tmx" && extension != ".tmj" && extension != ".json") {
      continue;
    }
    std::string name = item.path().stem().string();
    if (std::string outside = OutsideProject(project_, item.path()); !outside.empty()) {
      findings_.errors.push_back(ShownInProject(item.path(), project_) + " " + outside);
      continue;
    }
    if (!IsSourceName(name)) {
      findings_.errors.push_back(ShownInProject(item.path(), project_) +
                                 ": a map's name is 1..8 lower-case letters, digits, _ or -");
      continue;
    }
    // emplace keeps the first file of a name, so town.tmx beside town.json is an error. Which of
    // them counts as the second depends on the order the directory gives.
    auto [at, fresh] = files.emplace(name, item.path());
    if (!fresh) {
      findings_.errors.push_back(ShownInProject(item.path(), project_) +
                                 ": a second file for the map " + name + " beside " +
                                 ShownInProject(at->second, project_));
    }
  }
  // Also reached when there were map files but each was refused above.
  if (status || files.empty()) {
    findings_.errors.push_back(ShownInProject(project_ / "maps", project_) +
                               ": no Tiled maps (.tmx, .tmj or .json) in it");
    return;
  }
  // The map is sorted by name, so the maps, the findings and the choice of the world's tileset do
  // not depend on directory order.
  for (const auto& [name, file] : files) {
    auto map = ReadTiledMap(file);
    if (!map) {
      findings_.errors.push_back(map.error());
      continue;
    }
    const std::string where = ShownInProject(file, project_);
    // Unlike the size checks below, this one does not skip the map, so its remaining problems are
    // reported in the same run.
    if (map->orientation != "orthogonal") {
      findings_.errors.push_back(where + ": a map of " + map->orientation +
                                 " orientation; the game's maps are orthogonal");
    }
    if (map->infinite) {
      findings_.errors.push_back(where + ": an infinite map; the game's maps are 20 x 12");
      continue;
    }
    if (map->width != world::MapColumns || map->height != world::MapRows) {
      findings_.errors.push_back(where + ": a map of " + std::to_string(map->width) + " x " +
                                 std::to_string(map->height) + " tiles; the game's are 20 x 12");
      continue;
    }
    if (map->tileWidth != world::TileSize || map->tileHeight != world::TileSize) {
      findings_.errors.push_back(where + ": tiles of " + std::to_string(map->tileWidth) + " x " +
                                 std::to_string(map->tileHeight) +
                                 " pixels; the game's are 16 x 16");
      continue;
    }
    WarnProperties(map->properties, {}, where, findings_);
    const JudgedTileset* tileset = TilesetOf(*map);
    if (tileset == nullptr) {
      continue;
    }
    MapEntry entry;
    entry.name = name;
    entry.file = file;
    // Remembers the first tile layer, both to refuse a second and to notice that there was none.
    const TiledLayer* tileLayer = nullptr;
    for (const TiledLayer& layer : map->layers) {
      switch (layer.kind) {
        case TiledLayer::Kind::Tiles:
          if (tileLayer != nullptr) {
            findings_.errors.push_back(where + ": a second tile layer \"" + layer.name +
                                       "\"; a map of the game has one layer of tiles");
            // Leaves the switch, not the loop, so the layers after the surplus one are still
            // judged.
            break;
          }
          // Set before the cells are read, so a layer with bad data is not also reported as
          // missing.
          tileLayer = &layer;
          WarnProperties(layer.properties, {}, where + ": layer \"" + layer.name + "\"", findings_);
          // front() exists here because TilesetOf returns null unless the map has exactly one
          // tileset.
          ReadCells(*map, layer, map->tilesets.front().firstGid, *tileset, entry);
          break;
        case TiledLayer::Kind::Objects:
          // Several object layers are allowed; their portals add up in the one entry.
          ReadObjects(*map, layer, entry);
          break;
        case TiledLayer::Kind::Image:
          findings_.warnings.push_back(where + ": the image layer \"" + layer.name +
                                       "\" means nothing to the game; it is left out");
          break;
        case TiledLayer::Kind::Group:
          break;
      }
    }
    if (tileLayer == nullptr) {
      findings_.errors.push_back(where + ": no tile layer");
    }
    // The entry is added even when its layers had errors, so findings must be consulted before the
    // world is used.
    world.maps.push_back(std::move(entry));
  }
  // world_ stays null when no map had an accepted tileset; the world's tiles are then left as they
  // came in.
  if (world_ != nullptr) {
    world.tiles = world_->tiles;
    world.spriteOver = world_->spriteOver;
  }
  // Done after all maps are read, as a portal may lead to a later one. The names come from files,
  // not world.maps, so a portal to a map that failed to read is not reported as well. Destinations
  // are lowered first: "Town" finds town.
  for (const MapEntry& map : world.maps) {
    for (const PortalEntry& portal : map.portals) {
      std::string destination = LowerCase(portal.destination);
      if (!files.contains(destination)) {
        findings_.warnings.push_back("maps/" + map.name + ": the portal at " +
                                     CellName(portal.row, portal.col) + " leads to \"" +
                                     portal.destination + "\", which is no map of the project");
      }
    }
  }
}

}  // namespace

Findings ReadTiledProject(const fs::path& project, WorldEntries& world,
                          std::vector<fs::path>& pictures) {
  Findings findings;
  ProjectReader reader(project, findings);
  reader.Read(world);
  // Copied out because the reader and its tilesets end with this function; before Read the list
  // would be empty.
  pictures = reader.Pictures();
  return findings;
}

// Puts the grounds of tiles and sprites into the tiles.manifest already standing in sources, by
// building the whole new text in memory and writing it back at the end.
platform::Result<void> RestoreOver(const WorldEntries& world, const fs::path& sources) {
  std::map<std::string, std::string> over;
  for (const TileEntry& tile : world.tiles) {
    if (!tile.over.empty()) {
      over[tile.name] = tile.over;
    }
  }
  // With nothing to add, the manifest is neither read nor rewritten.
  if (over.empty() && world.spriteOver.empty()) {
    return {};
  }
  const fs::path manifest = sources / "tiles.manifest";
  auto bytes = app::ReadBoundedFile(manifest, MaxTiledFileBytes, "the manifest");
  // A missing manifest is as much a failure as an unreadable one, but only the unreadable one has
  // a reason to append.
  if (!bytes || !*bytes) {
    return platform::Problem{manifest.string() + ": cannot be read again" +
                             (bytes ? std::string() : ": " + bytes.error())};
  }
  // A line "name 0|1" of a tile drawn over another gains "over TILE"; remarks stay.
  std::string text;
  std::size_t start = 0;
  const std::string& old = **bytes;
  while (start < old.size()) {
    std::size_t end = old.find('\n', start);
    // When no newline is left, npos as the length takes the rest of the text, and start then moves
    // to the end to finish the loop.
    std::string line = old.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? old.size() : end + 1;
    std::string name = line.substr(0, line.find(' '));
    // For a tile tree over grass, "tree 1" becomes "tree 1 over grass". A line that already has "
    // over " is kept, so its ground is not added twice.
    if (auto found = over.find(name);
        found != over.end() && !line.starts_with("#") && line.find(" over ") == std::string::npos) {
      line += " over " + found->second;
    }
    // Each line gets its newline back, including a last line that had none, so the sprite lines
    // below start on a line of their own.
    text += line + "\n";
  }
  for (const auto& [sprite, ground] : world.spriteOver) {
    text += "sprite " + sprite + " over " + ground + "\n";
  }
  // Opened only once the text is complete, so a failed read above leaves the manifest as it was.
  platform::Result<app::TargetFolder> folder = app::TargetFolder::Open(sources);
  if (!folder) {
    return platform::Problem{folder.error()};
  }
  return folder->Write("tiles.manifest", text);
}

}  // namespace wander::tools::tiled

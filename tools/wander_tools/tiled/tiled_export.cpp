// The world of a game folder written as a Tiled project: TMX maps and a TSX tileset.
#include <map>
#include <pugixml.hpp>
#include <sstream>

#include "app/common/bounded_read.hpp"
#include "app/common/target_folder.hpp"
#include "game_folder.hpp"
#include "pictures/converters.hpp"
#include "tiled_project.hpp"
#include "tiled_world_file.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

// A null type leaves the attribute out, and Tiled then takes the property as a string. Only
// "blocking" passes a type, so that the editor treats it as a boolean.
void AddProperty(pugi::xml_node properties, const char* name, const char* type,
                 const std::string& value) {
  pugi::xml_node property = properties.append_child("property");
  property.append_attribute("name") = name;
  if (type != nullptr) {
    property.append_attribute("type") = type;
  }
  property.append_attribute("value") = value.c_str();
}

// Builds the file in memory, so that TargetFolder::Write gets all its bytes at once. The encoding
// here must agree with the one that Declaration names.
std::string XmlBytes(const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, " ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Has to be called before the root element is added, as an XML declaration may only stand at the
// very start and append_child adds at the end.
pugi::xml_node Declaration(pugi::xml_document& document) {
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  return declaration;
}

// Lists the tiles in the order of world.tiles, which carries their numbers: import counts them off
// in tileset order, so another order here would renumber the world.
std::string TilesetBytes(const WorldEntries& world,
                         const std::map<std::string, std::string>& over) {
  pugi::xml_document document;
  Declaration(document);
  pugi::xml_node tileset = document.append_child("tileset");
  tileset.append_attribute("version") = "1.8";
  tileset.append_attribute("tiledversion") = "1.8.2";
  tileset.append_attribute("name") = "tiles";
  tileset.append_attribute("tilewidth") = world::TileSize;
  tileset.append_attribute("tileheight") = world::TileSize;
  tileset.append_attribute("tilecount") = static_cast<int>(world.tiles.size());
  // Zero columns mark a tileset made of separate pictures rather than one sheet cut into a grid.
  tileset.append_attribute("columns") = 0;
  pugi::xml_node grid = tileset.append_child("grid");
  grid.append_attribute("orientation") = "orthogonal";
  grid.append_attribute("width") = 1;
  grid.append_attribute("height") = 1;
  // Stays a null node until a sprite with a ground turns up, so a world without any gets no empty
  // properties element.
  pugi::xml_node spriteProperties;
  for (const std::string& sprite : world.sprites) {
    if (auto found = over.find(sprite); found != over.end()) {
      if (!spriteProperties) {
        // Inserted right behind the grid, which puts it ahead of the tiles. Sprites have no tile
        // element of their own, so their grounds are kept as properties of the tileset, with the
        // sprite's name as part of the property name.
        spriteProperties = tileset.insert_child_after("properties", grid);
      }
      AddProperty(spriteProperties, (SpriteOverPrefix + sprite).c_str(), nullptr, found->second);
    }
  }
  for (std::size_t n = 0; n < world.tiles.size(); ++n) {
    pugi::xml_node tile = tileset.append_child("tile");
    // Ids in the file count from 0. The maps add their firstgid of 1, so id 0 appears in a map as
    // 1, the game's first tile number.
    tile.append_attribute("id") = static_cast<int>(n);
    pugi::xml_node properties = tile.append_child("properties");
    AddProperty(properties, "blocking", "bool", world.tiles[n].blocking ? "true" : "false");
    if (auto found = over.find(world.tiles[n].name); found != over.end()) {
      AddProperty(properties, OverProperty, nullptr, found->second);
    }
    pugi::xml_node image = tile.append_child("image");
    image.append_attribute("width") = world::TileSize;
    image.append_attribute("height") = world::TileSize;
    // The path is relative to the tileset and must match the name under which ExportTiled writes
    // the tile's picture.
    image.append_attribute("source") = ("tiles/" + world.tiles[n].name + ".png").c_str();
  }
  return XmlBytes(document);
}

// Writes one tile layer and one object layer. The cells go out as the game's own tile numbers and
// the portals in the order of map.portals.
std::string MapBytes(const MapEntry& map) {
  pugi::xml_document document;
  Declaration(document);
  pugi::xml_node root = document.append_child("map");
  root.append_attribute("version") = "1.8";
  root.append_attribute("tiledversion") = "1.8.2";
  root.append_attribute("orientation") = "orthogonal";
  root.append_attribute("renderorder") = "right-down";
  root.append_attribute("width") = world::MapColumns;
  root.append_attribute("height") = world::MapRows;
  root.append_attribute("tilewidth") = world::TileSize;
  root.append_attribute("tileheight") = world::TileSize;
  root.append_attribute("infinite") = 0;
  // The next free ids, which Tiled gives to whatever is added later. The layers below use 1 and 2;
  // with 4 portals the objects use 1 to 4, so the next object is 5.
  root.append_attribute("nextlayerid") = 3;
  root.append_attribute("nextobjectid") = static_cast<int>(map.portals.size()) + 1;
  pugi::xml_node tileset = root.append_child("tileset");
  // A first id of 1 lets the cell values be the game's tile numbers without any shift; 0 would
  // mean an empty cell. The source climbs one folder because the maps lie below the tileset.
  tileset.append_attribute("firstgid") = 1;
  tileset.append_attribute("source") = (std::string("../") + TilesetFileName).c_str();

  pugi::xml_node layer = root.append_child("layer");
  layer.append_attribute("id") = 1;
  layer.append_attribute("name") = "tiles";
  layer.append_attribute("width") = world::MapColumns;
  layer.append_attribute("height") = world::MapRows;
  pugi::xml_node data = layer.append_child("data");
  data.append_attribute("encoding") = "csv";
  std::string csv = "\n";
  for (int cell = 0; cell < world::MapCellCount; ++cell) {
    csv += std::to_string(map.tiles[static_cast<std::size_t>(cell)]);
    // The comma follows every cell but the last, also at the end of a row. With 20 columns, cell
    // 19 is followed by a comma and a line break, and cell 239 by a line break alone.
    if (cell + 1 < world::MapCellCount) {
      csv += ",";
    }
    if ((cell + 1) % world::MapColumns == 0) {
      csv += "\n";
    }
  }
  data.append_child(pugi::node_pcdata).set_value(csv.c_str());

  pugi::xml_node objects = root.append_child("objectgroup");
  objects.append_attribute("id") = 2;
  objects.append_attribute("name") = PortalLayerName;
  // Ids start at 1 and follow the order of the portals. That order must be kept, because import
  // takes portals in the order their objects stand.
  int id = 1;
  for (const PortalEntry& portal : map.portals) {
    pugi::xml_node object = objects.append_child("object");
    object.append_attribute("id") = id++;
    object.append_attribute("name") = portal.destination.c_str();
    object.append_attribute("type") = PortalType;
    // Tiled places objects in pixels: with tiles of 16, column 3 and row 5 give x 48 and y 80. A
    // portal just off the grid at column -1 gets x -16, which is kept as it is.
    object.append_attribute("x") = portal.col * world::TileSize;
    object.append_attribute("y") = portal.row * world::TileSize;
    object.append_attribute("width") = world::TileSize;
    object.append_attribute("height") = world::TileSize;
    pugi::xml_node properties = object.append_child("properties");
    AddProperty(properties, "destination", nullptr, portal.destination);
    AddProperty(properties, "option", nullptr, portal.option);
  }
  return XmlBytes(document);
}

// A picture of the game folder as an indexed PNG with the world's palette, written whole.
void ExportPicture(const WorldLocation& location, const fs::path& grh,
                   const app::TargetFolder& project, const std::string& png, const Palette& palette,
                   Findings& findings) {
  // The path is looked up without regard to case, since names in world are in lower case while the
  // host's files may not be.
  fs::path host = HostFile(location, grh);
  if (host.empty()) {
    findings.errors.push_back(grh.string() + ": missing");
    return;
  }
  platform::Result<std::string> bytes = GrhToPngBytes(host, palette, findings.warnings);
  if (!bytes) {
    findings.errors.push_back(bytes.error());
    return;
  }
  // Failures are gathered rather than thrown, so one bad picture does not stop the others from
  // being exported.
  if (auto written = project.Write(png, *bytes); !written) {
    findings.errors.push_back(written.error());
  }
}

// Adds a failed write to findings and returns normally, so the caller can go on with the remaining
// files.
void Write(const app::TargetFolder& project, const std::string& file, const std::string& bytes,
           Findings& findings) {
  if (auto written = project.Write(file, bytes); !written) {
    findings.errors.push_back(written.error());
  }
}

// A palette file is a few KB; a far larger one is none.
constexpr std::size_t MaxPaletteBytes = 1024 * 1024;

}  // namespace

// Reads the whole world before opening the project folder, so a world with errors leaves the
// project untouched. Later failures do not end the export: the remaining files are still written,
// and the errors in findings tell that the project is incomplete.
Findings ExportTiled(const WorldLocation& location, const fs::path& projectFolder,
                     const std::map<std::string, std::string>& over) {
  WorldEntries world;
  Findings findings = ReadGameFolder(location, world);
  if (!findings.Ok()) {
    return findings;
  }
  // Every file goes into the project through its folder's descriptors: a link planted in it
  // is replaced, never written through.
  platform::Result<app::TargetFolder> project = app::TargetFolder::Open(projectFolder);
  if (!project) {
    findings.errors.push_back(project.error());
    return findings;
  }
  Palette palette = WorldPalette(location);
  // The PNG names are built from the same tile names that TilesetBytes puts into its image
  // sources; a change to one has to be made in the other.
  for (const TileEntry& tile : world.tiles) {
    ExportPicture(location, fs::path("tiles") / (tile.name + ".grh"), *project,
                  "tiles/" + tile.name + ".png", palette, findings);
  }
  for (const std::string& sprite : world.sprites) {
    ExportPicture(location, fs::path("tiles") / "chars" / (sprite + ".grh"), *project,
                  "sprites/" + sprite + ".png", palette, findings);
  }
  auto colours =
      app::ReadBoundedFile(HostFile(location, "colors.pal"), MaxPaletteBytes, "the palette");
  // Two cases end here: the read itself failed, which has an error text, or it succeeded without
  // finding a file, which is told as a missing palette.
  if (!colours || !*colours) {
    findings.errors.push_back((projectFolder / "colors.pal").string() + ": cannot be written: " +
                              (colours ? "the world has no colors.pal" : colours.error()));
  } else {
    // The palette's bytes are copied unchanged, so import can load it with the game's own loader.
    Write(*project, "colors.pal", **colours, findings);
  }
  Write(*project, TilesetFileName, TilesetBytes(world, over), findings);
  for (const MapEntry& map : world.maps) {
    // MapsFolder puts each map one level below the tileset, as the "../" in MapBytes expects.
    Write(*project, MapsFolder + map.name + ".tmx", MapBytes(map), findings);
  }
  Write(*project, WorldFileName, WorldFileBytes(world), findings);
  Write(*project, ProjectFileName, ProjectFileBytes(), findings);
  Write(*project, ObjectTypesFileName, ObjectTypesBytes(), findings);
  return findings;
}

}  // namespace wander::tools::tiled

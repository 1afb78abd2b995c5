// Tiled's map and tileset files as they stand, read from either of Tiled's formats: XML
// (.tmx/.tsx) or JSON (.tmj/.tsj/.json). Nothing here knows the game; the import judges.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace wander::tools::tiled {

struct TiledProperty {
  std::string name;
  std::string type;  // "string", "bool", "int", ...; "string" where the file gives none
  std::string value;
};

struct TiledObject {
  int id = 0;
  std::string name;
  std::string type;   // Tiled 1.8 "type" (a class in later versions)
  std::string shape;  // "rectangle", or "ellipse", "point", "polygon", "polyline", "text", "tile"
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double rotation = 0;
  std::vector<TiledProperty> properties;
};

struct TiledLayer {
  enum class Kind { Tiles, Objects, Image, Group };
  Kind kind = Kind::Tiles;
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> gids;   // tile layers: width x height global tile ids, row by row
  std::string dataProblem;           // why the data could not be read; empty when it could
  std::vector<TiledObject> objects;  // object layers, in the order they stand in the layer
  std::vector<TiledProperty> properties;
};

struct TiledTile {
  int id = 0;
  std::string type;
  std::filesystem::path image;  // the picture's file, resolved against the tileset's folder
  int imageWidth = 0;           // as the file says; 0 when it does not
  int imageHeight = 0;
  bool animated = false;
  bool collisionShapes = false;
  std::vector<TiledProperty> properties;
};

struct TiledTileset {
  std::filesystem::path file;  // the tileset file, or the map that embeds it
  std::string name;
  int tileWidth = 0;
  int tileHeight = 0;
  bool sheetImage = false;  // one picture cut into tiles rather than a picture per tile
  std::vector<TiledTile> tiles;
  std::vector<TiledProperty> properties;
};

struct TiledTilesetUse {
  std::uint32_t firstGid = 0;
  std::filesystem::path source;          // the external tileset file; empty when embedded
  std::optional<TiledTileset> embedded;  // the tileset written into the map
};

struct TiledMap {
  std::filesystem::path file;
  std::string orientation;
  int width = 0;
  int height = 0;
  int tileWidth = 0;
  int tileHeight = 0;
  bool infinite = false;
  std::vector<TiledTilesetUse> tilesets;
  std::vector<TiledLayer> layers;  // group layers flattened, in document order
  std::vector<TiledProperty> properties;
};

// Reads a map (.tmx as XML, any other extension as JSON); the problem when the file cannot be
// read or is not a Tiled map.
platform::Result<TiledMap> ReadTiledMap(const std::filesystem::path& file);
// Reads a tileset (.tsx as XML, any other as JSON).
platform::Result<TiledTileset> ReadTiledTileset(const std::filesystem::path& file);

// The same from the bytes of a file already read, named file in the errors and the base of the
// relative paths in it; xml chooses the format. Declared sizes are checked before anything is
// made for them, so that no file, however small, costs more than a few times its own size.
platform::Result<TiledMap> ParseTiledMap(std::string_view bytes, bool xml,
                                         const std::filesystem::path& file);
platform::Result<TiledTileset> ParseTiledTileset(std::string_view bytes, bool xml,
                                                 const std::filesystem::path& file);

// The largest Tiled file read: a map of 240 cells with its objects, or a tileset of 480 tiles,
// is far smaller.
constexpr std::size_t MaxTiledFileBytes = 4 * 1024 * 1024;
// The deepest nesting of groups of layers (and, in JSON, of values) read.
constexpr int MaxTiledDepth = 64;

// The flags Tiled keeps in the top bits of a global tile id: flipped horizontally, vertically,
// diagonally, rotated (hexagonal maps).
constexpr std::uint32_t FlipFlags = 0xF0000000u;

}  // namespace wander::tools::tiled

// World sources, the format made for people: the palette as text, pictures as pixel grids or
// PNG files, the manifest of tiles, maps as character grids with a legend, portals by sections.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pictures/converters.hpp"
#include "platform/result.hpp"
#include "world/game.hpp"

namespace wander::tools {

// A picture of a tile or a sprite: 16 x 16 attributes, -1 where it shows the tile it is drawn
// over until that is resolved.
struct SourcePicture {
  std::string name;
  std::filesystem::path file;
  std::string over;  // the tile it is drawn over; empty for an opaque picture
  int overLine = 0;  // where "over" was given
  std::array<int, world::TileSize * world::TileSize> pixels{};
  bool resolved = false;
};

struct SourceTile {
  std::string name;  // the file is name + ".grh"
  int blocking = 0;  // 1 blocking, 0 passable
};

struct SourcePortal {
  int row = 0;
  int col = 0;
  std::string destination;
  std::string option;
  int line = 0;  // of portals.txt
};

struct SourceMap {
  std::string name;
  std::filesystem::path file;
  std::array<int, world::MapCellCount> tiles{};  // tile numbers, 1-based, row by row
  std::vector<SourcePortal> portals;
  bool hasSection = false;
};

// A whole world read from its sources, checked; tile number n is tiles[n - 1].
struct WorldSource {
  std::filesystem::path folder;
  Palette palette{};
  std::vector<SourceTile> tiles;
  std::map<std::string, int> tileNumbers;
  std::map<std::string, SourcePicture> pictures;  // tiles and sprites by name
  std::vector<std::string> sprites;               // the four hero sprites, up, right, down, left
  std::map<std::string, SourceMap> maps;
  // Files of the game folder kept as they are (relative path with "/" to the host file below
  // "verbatim/"): an imported file that the friendly form cannot give back byte for byte.
  std::map<std::string, std::filesystem::path> verbatim;
  std::vector<std::string> warnings;  // colours of PNG pictures not in the palette, and such
};

// The hero sprite files, by facing up, right, down, left.
inline const std::array<std::string, 4> SpriteNames = {"ashup", "ashrt", "ashdn", "ashlt"};

// A PNG picture of 16 x 16 pixels: an indexed PNG keeps its indices; any other is mapped to
// the palette (a warning per colour not in it), a fully transparent pixel -1, showing the tile
// below. The problem names the file when it is no PNG or not 16 x 16.
platform::Result<SourcePicture> ReadPngPicture(const std::filesystem::path& file,
                                               const Palette& palette, Warnings& warnings);

// Reads and checks every source file of the folder; the problem is the first fault, named by
// file and line ("maps/grass.txt:9: a row must hold exactly 20 cells"), or the host's words for
// a folder it will not list.
platform::Result<WorldSource> ReadWorldSource(const std::filesystem::path& folder);

// The manifest of the tiles: a folder that holds a regular file of this name is world sources.
inline constexpr const char* SourcesManifest = "tiles.manifest";

// Whether a name can be a tile or map name of the sources: one to eight lower-case letters,
// digits, "_" or "-" (the game adds the extension).
bool IsSourceName(const std::string& name);

}  // namespace wander::tools

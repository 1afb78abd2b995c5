// A world as a Tiled project carries it: the tiles in number order with their flags, the maps as
// tile numbers with their portals in order, and the files that pass through unchanged.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "world/game.hpp"

namespace wander::tools::tiled {

struct PortalEntry {
  int row = 0;  // -1..12: rows -1 and 12 lie just off the grid
  int col = 0;  // -1..20
  std::string destination;
  std::string option;
  int objectId = 0;  // the Tiled object it came from; 0 when it did not
};

struct MapEntry {
  std::string name;            // the map's name as portals give it, as "grass"
  std::filesystem::path file;  // the Tiled map it came from; empty when it did not
  std::array<int, world::MapCellCount> tiles{};  // tile numbers, row by row from the top left
  std::vector<PortalEntry> portals;              // in the order the game scans them
};

struct TileEntry {
  std::string name;  // the file name without ".grh", as "grass"
  bool blocking = false;
  std::string over;  // the tile its picture is drawn over in the sources; empty when none
};

struct WorldEntries {
  std::vector<TileEntry> tiles;                   // tile number n is tiles[n - 1]
  std::vector<MapEntry> maps;                     // by name
  std::vector<std::string> sprites;               // the hero's pictures of tiles\chars, as "ashup"
  std::map<std::string, std::string> spriteOver;  // sprite -> the tile it is drawn over
};

// What an export or import found: errors stop it, warnings do not. Each names its file and,
// where one applies, the object or cell.
struct Findings {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  bool Ok() const { return errors.empty(); }
};

// Whether a portal can stand at a cell: rows -1..12, columns -1..20.
constexpr bool PortalCellAllowed(int row, int col) {
  return row >= -1 && row <= world::MapRows && col >= -1 && col <= world::MapColumns;
}

// A file of a project as findings name it: its path relative to the project folder (with "/"),
// or the whole path when it lies outside.
inline std::string ShownInProject(const std::filesystem::path& file,
                                  const std::filesystem::path& project) {
  std::error_code status;
  std::filesystem::path relative = std::filesystem::relative(file, project, status);
  return status || relative.empty() ? file.string() : relative.generic_string();
}

// The text with the letters A to Z made lower case, as names of files are compared here.
inline std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace wander::tools::tiled

// worldbuild: turns the editable world sources (palette, pixel grids, maps, portals) into a game
// folder.
//
// Usage: worldbuild SOURCE_FOLDER GAME_FOLDER [--preview MAP FILE.ppm [--hour H]] [--sheet
// FILE.ppm]
//
// The sources are checked first, the world is then walked from the start cell with the game's own
// movement and portal rules, and only a world that passes is written. Every file is written the
// same byte for byte from the same sources, and the tile pictures get modification times in
// manifest order, because the game numbers its tiles by listing them oldest first.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compiles text sources into the files of a game folder. The readers fill one World in a fixed
// order, palette and legend, then tiles, maps and portals, because later sources refer to names
// that earlier ones define. A breadth-first walk from the start cell then replays movement and
// portals, and output begins after it succeeds. Faults travel as exceptions up to main, which
// prints them and returns 1. Previews are drawn last from the same World, so they do not read the
// written files back.
constexpr int MapColumns = 20;
constexpr int MapRows = 12;
constexpr int TileSize = 16;
constexpr int MaxTiles = 480;
constexpr int StartRow = 8;
constexpr int StartCol = 8;
const std::string StartMap = "grass";

// The first tile is stamped at 2000-01-01 00:00:00 UTC; each later tile two seconds later, so
// that even a listing that keeps times to two seconds sees the manifest order.
constexpr std::int64_t BaseTime = 946684800;
// Tile number 1 gets BaseTime itself and tile number 4 gets BaseTime + 6.
constexpr std::int64_t SecondsPerTile = 2;

// A fault in the sources: where it is and what is wrong.
struct SourceError : std::runtime_error {
  // Line numbers start at 1; a line of 0 stands for the whole file and leaves the number out of
  // the message.
  SourceError(const fs::path& file, int line, const std::string& what)
      : std::runtime_error(file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                           what) {}
};

// Components run from 0 to 63, as ReadPalette enforces; WritePpm scales them up to 255 for the
// previews.
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

using Palette = std::array<Rgb, 256>;
using Pixels = std::array<int, TileSize * TileSize>;  // attribute per pixel, -1 transparent

// A tile or hero sprite. Its pixels may hold -1 until ResolvePicture has run; writing and drawing
// code relies on there being none left.
struct Picture {
  std::string name;
  fs::path file;
  std::string over;  // name of the tile it is drawn over, empty when opaque
  Pixels pixels{};
  bool resolved = false;
};

struct Tile {
  std::string name;
  int blocking = 0;
};

// One portal cell. The row may be -1 to 12 and the column -1 to 20, one step beyond the map on
// each side, because Step looks for portals before it clamps the position. The source line is kept
// so that WalkWorld can point at a portal nobody reaches.
struct PortalSource {
  int row = 0;
  int col = 0;
  std::string destination;
  std::string option;
  int line = 0;
};

enum class Placement { Keep, EntryEdge, RowShift };

// Cell (row, col) is tiles[row * 20 + col], so (8, 8) is index 168. hasSection tells a map with an
// empty portal section from one that portals.txt does not mention.
struct Map {
  std::string name;
  fs::path file;
  std::array<int, MapColumns * MapRows> tiles{};  // tile numbers, 1-based
  std::vector<PortalSource> portals;
  bool hasSection = false;
};

// Everything read from the sources. Position in tiles and the value in tileNumbers must agree,
// since maps store the number and look the tile up again by position. The std::map members iterate
// in name order, which keeps the output the same from run to run.
struct World {
  Palette palette{};
  std::map<char, int> legend;
  std::vector<Tile> tiles;  // tile number n is tiles[n - 1]
  std::map<std::string, int> tileNumbers;
  std::map<std::string, Picture> pictures;  // tiles and sprites by name
  std::vector<std::string> sprites;
  std::map<std::string, Map> maps;
};

// Lines of a text file without their line ends; a CR before the LF is dropped as well.
std::vector<std::string> ReadLines(const fs::path& file) {
  // Binary mode hands over the bytes unchanged on every host, so the CR is dropped here and not by
  // the stream.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw SourceError(file, 0, "cannot be read");
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

// Spaces and tabs may stand before the '#'. The legend, picture and map readers do not use this
// test: there the first column carries meaning, so a remark must start in it.
bool IsBlankOrRemark(const std::string& line) {
  auto first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

// Gives nullopt for anything but an optional sign and decimal digits, so "12a", "-" and "" are
// refused while "007" is 7.
std::optional<int> WholeNumber(const std::string& text) {
  // Six characters at most keep the value within 999999, so std::stoi below cannot overflow an
  // int.
  if (text.empty() || text.size() > 6) {
    return std::nullopt;
  }
  std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (start == text.size()) {
    return std::nullopt;
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  return std::stoi(text);
}

// A name the game can open: one to eight lower-case letters or digits (the extension is added).
bool IsShortName(const std::string& name) {
  if (name.empty() || name.size() > 8) {
    return false;
  }
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

Palette ReadPalette(const fs::path& file) {
  Palette palette{};
  // Tracks which indices were given, because a black entry in the zeroed palette looks the same as
  // a missing one.
  std::vector<bool> seen(256, false);
  auto lines = ReadLines(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (IsBlankOrRemark(lines[i])) {
      continue;
    }
    auto words = Words(lines[i]);
    if (words.size() < 4) {
      throw SourceError(file, line, "expected: index red green blue [name]");
    }
    std::array<int, 4> values{};
    for (std::size_t k = 0; k < 4; ++k) {
      auto value = WholeNumber(words[k]);
      // The first word is the colour index, up to 255; the three after it are components, up to
      // 63. Words past the fourth are ignored, which leaves room for a colour name.
      int high = k == 0 ? 255 : 63;
      if (!value || *value < 0 || *value > high) {
        throw SourceError(file, line,
                          "'" + words[k] + "' is not a number from 0 to " + std::to_string(high));
      }
      values[k] = *value;
    }
    if (seen[values[0]]) {
      throw SourceError(file, line, "colour " + std::to_string(values[0]) + " is given twice");
    }
    seen[values[0]] = true;
    palette[values[0]] = Rgb{values[1], values[2], values[3]};
  }
  // The palette has no defaults: all 256 indices must be given, in whatever order.
  for (int k = 0; k < 256; ++k) {
    if (!seen[k]) {
      throw SourceError(file, 0, "colour " + std::to_string(k) + " is missing");
    }
  }
  return palette;
}

std::map<char, int> ReadLegend(const fs::path& file) {
  std::map<char, int> legend;
  auto lines = ReadLines(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    const std::string& text = lines[i];
    // A leading '#' marks a remark, so '#' cannot be a legend character.
    if (text.empty() || text[0] == '#') {
      continue;
    }
    // '.' is kept out of the legend because ReadPicture takes it for a transparent pixel. A valid
    // entry looks like "g 2".
    if (text.size() < 3 || text[1] != ' ' || text[0] == '.' || text[0] == ' ') {
      throw SourceError(file, line, "expected: a character, a space, an attribute");
    }
    auto words = Words(text.substr(2));
    auto attribute = words.empty() ? std::nullopt : WholeNumber(words[0]);
    if (!attribute || *attribute < 0 || *attribute > 255) {
      throw SourceError(file, line, "the attribute must be a number from 0 to 255");
    }
    // emplace leaves an existing entry alone and reports it through second, which is how a
    // repeated character is caught.
    if (!legend.emplace(text[0], *attribute).second) {
      throw SourceError(file, line, std::string("'") + text[0] + "' is given twice");
    }
  }
  return legend;
}

// A picture file: an optional "over NAME" line, then 16 lines of 16 legend characters.
Picture ReadPicture(const fs::path& file, const std::string& name,
                    const std::map<char, int>& legend) {
  Picture picture;
  picture.name = name;
  picture.file = file;
  auto lines = ReadLines(file);
  // Counts pixel rows, not file lines, since blank lines and remarks may stand between them.
  int row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    const std::string& text = lines[i];
    if (text.empty() || text[0] == '#') {
      continue;
    }
    // The "over" line is accepted once and before the first pixel row. A second one falls through
    // and is checked as a row of pixels.
    if (row == 0 && text.rfind("over ", 0) == 0 && picture.over.empty()) {
      picture.over = text.substr(5);
      continue;
    }
    if (row == TileSize) {
      throw SourceError(file, line, "more than 16 rows of pixels");
    }
    if (text.size() != TileSize) {
      throw SourceError(file, line, "a row must hold exactly 16 pixels");
    }
    for (int col = 0; col < TileSize; ++col) {
      char c = text[col];
      // -1 lies outside the attributes 0 to 255, so ResolvePicture can tell a transparent pixel
      // from a painted one.
      int attribute = -1;
      if (c != '.') {
        auto it = legend.find(c);
        if (it == legend.end()) {
          throw SourceError(file, line, std::string("'") + c + "' is not in the legend");
        }
        attribute = it->second;
      } else if (picture.over.empty()) {
        throw SourceError(file, line, "a '.' needs an 'over' line naming the tile below");
      }
      picture.pixels[row * TileSize + col] = attribute;
    }
    ++row;
  }
  if (row != TileSize) {
    throw SourceError(file, 0, "expected 16 rows of pixels, found " + std::to_string(row));
  }
  return picture;
}

// Fills the transparent pixels of a picture from the tile it is drawn over, and that one's first.
void ResolvePicture(World& world, Picture& picture, std::set<std::string>& active) {
  // A picture may be reached both from the loop in ReadTiles and from pictures drawn over it; the
  // flag makes the second visit free.
  if (picture.resolved) {
    return;
  }
  if (picture.over.empty()) {
    picture.resolved = true;
    return;
  }
  auto below = world.pictures.find(picture.over);
  // A sprite is in pictures but gets no tile number from its own entry, so the second test keeps
  // an "over" line from naming something that is not in the manifest.
  if (below == world.pictures.end() || !world.tileNumbers.contains(picture.over)) {
    throw SourceError(picture.file, 1, "'over " + picture.over + "' names no tile");
  }
  // active holds the pictures on the current chain. With a over b and b over a, the second visit
  // to a fails to insert and throws, where the recursion would otherwise not end.
  if (!active.insert(picture.name).second) {
    throw SourceError(picture.file, 1, "the 'over' lines form a loop");
  }
  // The tile below must be complete before its pixels are copied, or its own -1 values would be
  // carried upwards.
  ResolvePicture(world, below->second, active);
  active.erase(picture.name);
  for (int i = 0; i < TileSize * TileSize; ++i) {
    if (picture.pixels[i] < 0) {
      picture.pixels[i] = below->second.pixels[i];
    }
  }
  picture.resolved = true;
}

void ReadTiles(World& world, const fs::path& source) {
  fs::path manifest = source / "tiles.manifest";
  auto lines = ReadLines(manifest);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (IsBlankOrRemark(lines[i])) {
      continue;
    }
    auto words = Words(lines[i]);
    if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) {
      throw SourceError(manifest, line, "expected: tile name, then 0 (passable) or 1 (blocking)");
    }
    if (!IsShortName(words[0])) {
      throw SourceError(manifest, line, "a tile name is one to eight lower-case letters or digits");
    }
    if (world.tileNumbers.contains(words[0])) {
      throw SourceError(manifest, line, "tile '" + words[0] + "' is listed twice");
    }
    world.tiles.push_back(Tile{words[0], words[1] == "1" ? 1 : 0});
    // Taken after the push, so the first tile gets number 1. Manifest order therefore fixes the
    // numbers that the maps, boundary.lst and the file times rely on.
    world.tileNumbers[words[0]] = static_cast<int>(world.tiles.size());
    fs::path file = source / "tiles" / (words[0] + ".txt");
    if (!fs::exists(file)) {
      throw SourceError(manifest, line, "no picture " + file.string());
    }
    // Needs world.legend to be filled already. Transparent pixels stay open here, because the tile
    // below may be listed further down the manifest.
    world.pictures[words[0]] = ReadPicture(file, words[0], world.legend);
  }
  if (world.tiles.empty() || world.tiles.size() > MaxTiles) {
    throw SourceError(manifest, 0, "the manifest must list 1 to 480 tiles");
  }
  // The check in the other direction: a picture file that was never added to the manifest is
  // reported instead of being left out silently.
  for (const auto& entry : fs::directory_iterator(source / "tiles")) {
    if (entry.path().extension() == ".txt" &&
        !world.tileNumbers.contains(entry.path().stem().string())) {
      throw SourceError(entry.path(), 0, "this picture is not listed in tiles.manifest");
    }
  }
  // Sprites go to world.sprites and not to world.tiles, so they take no tile number and cannot be
  // placed on a map.
  for (const char* sprite : {"ashup", "ashrt", "ashdn", "ashlt"}) {
    fs::path file = source / "sprites" / (std::string(sprite) + ".txt");
    if (!fs::exists(file)) {
      throw SourceError(file, 0, "the hero sprite is missing");
    }
    world.pictures[sprite] = ReadPicture(file, sprite, world.legend);
    world.sprites.push_back(sprite);
  }
  // Runs once the tiles and sprites are all loaded, so an "over" line may name a tile from
  // anywhere in the manifest.
  for (auto& [name, picture] : world.pictures) {
    std::set<std::string> active;
    ResolvePicture(world, picture, active);
  }
}

void ReadMaps(World& world, const fs::path& source) {
  std::map<char, std::string> shared;
  fs::path legendFile = source / "map_legend.txt";
  auto legendLines = ReadLines(legendFile);
  // Serves both the shared legend and the "legend" lines of a map. A later entry for the same
  // character replaces the earlier one, which lets a map redefine a shared character.
  auto readEntry = [&](std::map<char, std::string>& legend, const fs::path& file,
                       const std::string& text, int line) {
    // An entry is the character, a space and a tile name.
    auto words =
        text.size() >= 3 && text[1] == ' ' ? Words(text.substr(2)) : std::vector<std::string>{};
    if (words.size() != 1 || text[0] == ' ') {
      throw SourceError(file, line, "expected: a character, a space, a tile name");
    }
    // Checked here so that the at() lookup for each map cell below cannot fail.
    if (!world.tileNumbers.contains(words[0])) {
      throw SourceError(file, line, "'" + words[0] + "' is not in tiles.manifest");
    }
    legend[text[0]] = words[0];
  };
  for (std::size_t i = 0; i < legendLines.size(); ++i) {
    const std::string& text = legendLines[i];
    if (text.empty() || text[0] == '#') {
      continue;
    }
    readEntry(shared, legendFile, text, static_cast<int>(i) + 1);
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(source / "maps")) {
    if (entry.path().extension() == ".txt") {
      files.push_back(entry.path());
    }
  }
  // Directory order differs between hosts; sorting makes the first fault reported the same
  // everywhere.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    Map map;
    map.name = file.stem().string();
    map.file = file;
    if (!IsShortName(map.name)) {
      throw SourceError(file, 0, "a map name is one to eight lower-case letters or digits");
    }
    // Each map works on its own copy, so its "legend" lines do not leak into the next map.
    std::map<char, std::string> legend = shared;
    auto lines = ReadLines(file);
    int row = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int line = static_cast<int>(i) + 1;
      const std::string& text = lines[i];
      if (text.empty() || text[0] == '#') {
        continue;
      }
      // Legend lines must come before the first row of cells; after that the same text is checked
      // as a row. substr(7) drops "legend " and leaves an ordinary entry.
      if (row == 0 && text.rfind("legend ", 0) == 0) {
        readEntry(legend, file, text.substr(7), line);
        continue;
      }
      if (row == MapRows) {
        throw SourceError(file, line, "more than 12 rows");
      }
      if (text.size() != MapColumns) {
        throw SourceError(file, line, "a row must hold exactly 20 cells");
      }
      for (int col = 0; col < MapColumns; ++col) {
        auto it = legend.find(text[col]);
        if (it == legend.end()) {
          throw SourceError(file, line, std::string("'") + text[col] + "' is not in the legend");
        }
        map.tiles[row * MapColumns + col] = world.tileNumbers.at(it->second);
      }
      ++row;
    }
    if (row != MapRows) {
      throw SourceError(file, 0, "expected 12 rows, found " + std::to_string(row));
    }
    world.maps[map.name] = map;
  }
  // WalkWorld looks the start map up with at() and depends on this check.
  if (!world.maps.contains(StartMap)) {
    throw SourceError(source / "maps", 0, "there is no map 'grass' to start on");
  }
}

// A row or column: a number, or a range FIRST..LAST that gives one portal per cell.
std::vector<int> ReadSpan(const std::string& text, int low, int high, const fs::path& file,
                          int line) {
  auto dots = text.find("..");
  // Without ".." dots is npos, substr returns the whole text, and last is simply first. "3..5"
  // gives 3, 4 and 5, "7" gives 7 alone, and "5..3" is refused.
  auto first = WholeNumber(text.substr(0, dots));
  auto last = dots == std::string::npos ? first : WholeNumber(text.substr(dots + 2));
  if (!first || !last || *first > *last || *first < low || *last > high) {
    throw SourceError(file, line,
                      "'" + text + "' must be a number or range from " + std::to_string(low) +
                          " to " + std::to_string(high));
  }
  std::vector<int> values;
  for (int v = *first; v <= *last; ++v) {
    values.push_back(v);
  }
  return values;
}

// The options the game knows: none, NOSTAY, or a row shift STAYX+n / STAYX-n by whole rows.
bool IsKnownOption(const std::string& option) {
  if (option.empty() || option == "NOSTAY") {
    return true;
  }
  if (option.rfind("STAYX+", 0) != 0 && option.rfind("STAYX-", 0) != 0) {
    return false;
  }
  // For "STAYX+" with nothing after it the number is missing, and the return below stops before it
  // looks at option[6].
  auto shift = WholeNumber(option.substr(6));
  // WholeNumber takes a sign of its own, so the digit test is what refuses "STAYX+-2".
  return shift && option[6] >= '0' && option[6] <= '9';
}

void ReadPortals(World& world, const fs::path& source) {
  fs::path file = source / "portals.txt";
  auto lines = ReadLines(file);
  // The map whose section is being read. The pointer stays valid because no map is added or
  // removed while portals are read.
  Map* section = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (IsBlankOrRemark(lines[i])) {
      continue;
    }
    auto words = Words(lines[i]);
    if (words.size() == 1 && words[0].size() > 2 && words[0].front() == '[' &&
        words[0].back() == ']') {
      std::string name = words[0].substr(1, words[0].size() - 2);
      auto it = world.maps.find(name);
      if (it == world.maps.end()) {
        throw SourceError(file, line, "there is no map '" + name + "'");
      }
      if (it->second.hasSection) {
        throw SourceError(file, line, "map '" + name + "' has a second section");
      }
      section = &it->second;
      section->hasSection = true;
      continue;
    }
    if (section == nullptr) {
      throw SourceError(file, line, "a portal must stand in a [map] section");
    }
    if (words.size() < 3 || words.size() > 4) {
      throw SourceError(file, line, "expected: row column destination [option]");
    }
    // The ranges reach one cell past the edges: going up from row 0 leads to row -1, and a portal
    // at the upper edge is placed there.
    auto rows = ReadSpan(words[0], -1, MapRows, file, line);
    auto cols = ReadSpan(words[1], -1, MapColumns, file, line);
    if (!world.maps.contains(words[2])) {
      throw SourceError(file, line, "there is no map '" + words[2] + "'");
    }
    std::string option = words.size() == 4 ? words[3] : "";
    if (!IsKnownOption(option)) {
      throw SourceError(file, line, "'" + option + "' is not NOSTAY, STAYX+n or STAYX-n");
    }
    for (int row : rows) {
      // A line with two ranges covers a rectangle: rows 3..4 and columns 0..2 give six portals,
      // row by row. The order counts, because Step scans the table by index.
      for (int col : cols) {
        section->portals.push_back(PortalSource{row, col, words[2], option, line});
      }
    }
  }
  // Runs over the maps and not the sections, so a map forgotten in portals.txt is found.
  for (const auto& [name, map] : world.maps) {
    if (!map.hasSection) {
      throw SourceError(file, 0, "map '" + name + "' has no section (an empty one will do)");
    }
    if (map.portals.size() > 240) {
      throw SourceError(file, 0, "map '" + name + "' has more than 240 portals");
    }
  }
}

// --- The walk: every place the hero can reach, by the game's rules of movement and portals. ---

struct Position {
  // A place in the walk. The defaulted comparison orders by map, row and column, which std::set
  // needs to recognise places already seen.
  std::string map;
  int row = 0;
  int col = 0;
  auto operator<=>(const Position&) const = default;
};

// The values index RowStep and ColStep in Step, whose entry 0 is a filler; changing a number here
// means reordering those tables.
enum class Facing { Up = 1, Right = 2, Down = 3, Left = 4 };

// The caller must pass a cell inside the map, as there is no range check. Tile numbers start at 1,
// hence the - 1.
bool Blocks(const World& world, const Map& map, int row, int col) {
  int tile = map.tiles[row * MapColumns + col];
  return world.tiles[tile - 1].blocking == 1;
}

// One arrow key from a position; records every portal it passes through in `used`.
Position Step(const World& world, const Position& from, Facing facing,
              std::set<std::pair<std::string, std::size_t>>& used) {
  static constexpr int RowStep[] = {0, -1, 0, 1, 0};
  static constexpr int ColStep[] = {0, 0, 1, 0, -1};
  int f = static_cast<int>(facing);
  // The move is made first and judged afterwards, so until the clamp at the end the position may
  // lie outside the map.
  Position at = from;
  at.row += RowStep[f];
  at.col += ColStep[f];
  // The scan of the portal table goes on in the new map's table at the same index.
  std::size_t index = 0;
  // The size is looked up again each time because the map can change inside the loop. A portal at
  // index 2 of one map is followed by index 3 of the next, so one key press may pass through
  // several portals, and the rising index guarantees an end.
  while (index < world.maps.at(at.map).portals.size()) {
    const PortalSource portal = world.maps.at(at.map).portals[index];
    ++index;
    if (portal.row != at.row || portal.col != at.col) {
      continue;
    }
    // index has already moved on, so index - 1 is the portal just matched. It must be recorded
    // before at.map changes, or it would be credited to the destination.
    used.insert({at.map, index - 1});
    at.map = portal.destination;
    // NOSTAY puts the hero on the edge opposite to the movement: going right he enters at column 0
    // and keeps his row.
    if (portal.option == "NOSTAY") {
      if (facing == Facing::Up)
        at.row = MapRows - 1;
      if (facing == Facing::Right)
        at.col = 0;
      if (facing == Facing::Down)
        at.row = 0;
      if (facing == Facing::Left)
        at.col = MapColumns - 1;
    } else if (!portal.option.empty()) {
      // Option "STAYX-11" has its sign at index 5 and its digits from index 6. The shift counts
      // along the movement: going down to row 12 it gives 12 - 11 = 1, going up to row -1 it gives
      // -1 + 11 = 10. Left and right ignore it.
      int shift = std::stoi(portal.option.substr(6));
      if (portal.option[5] == '-') {
        shift = -shift;
      }
      if (facing == Facing::Up)
        at.row -= shift;
      if (facing == Facing::Down)
        at.row += shift;
    }
  }
  const Map& map = world.maps.at(at.map);
  // Keeps the tile lookup within the 240 cells. A position outside the map is not tested for
  // blocking; the clamp below brings it back to the edge.
  bool inside = at.row >= 0 && at.row < MapRows && at.col >= 0 && at.col < MapColumns;
  bool boundHolds = (facing == Facing::Up && at.row >= 0) ||
                    (facing == Facing::Down && at.row <= MapRows - 1) ||
                    (facing == Facing::Right && at.col <= MapColumns - 1) ||
                    (facing == Facing::Left && at.col >= 0);
  if (boundHolds && inside && Blocks(world, map, at.row, at.col)) {
    // Undoes the one step but not the portal, so after a portal the hero stands one cell back in
    // the new map.
    at.row -= RowStep[f];
    at.col -= ColStep[f];
  }
  // At an edge without a portal this makes the hero stand still: row -1 becomes row 0 again.
  at.col = std::clamp(at.col, 0, MapColumns - 1);
  at.row = std::clamp(at.row, 0, MapRows - 1);
  return at;
}

void WalkWorld(const World& world, const fs::path& source) {
  fs::path portals = source / "portals.txt";
  Position start{StartMap, StartRow, StartCol};
  if (Blocks(world, world.maps.at(StartMap), StartRow, StartCol)) {
    throw SourceError(world.maps.at(StartMap).file, 0, "the start cell (8, 8) blocks");
  }
  // seen is filled when a place is queued, not when it is taken out, so no place is queued twice.
  // With 240 cells per map the walk must end.
  std::set<Position> seen{start};
  std::queue<Position> pending;
  pending.push(start);
  std::set<std::pair<std::string, std::size_t>> used;
  while (!pending.empty()) {
    Position at = pending.front();
    pending.pop();
    for (Facing facing : {Facing::Up, Facing::Right, Facing::Down, Facing::Left}) {
      Position next = Step(world, at, facing, used);
      // Step can end on a blocking cell. Going up through a NOSTAY portal onto a blocking row 11,
      // it steps back to row 12 and the clamp returns it to 11. Such a portal is refused here.
      if (Blocks(world, world.maps.at(next.map), next.row, next.col)) {
        throw SourceError(world.maps.at(next.map).file, 0,
                          "the hero can be left on the blocking cell (" + std::to_string(next.row) +
                              ", " + std::to_string(next.col) + ") coming from " + at.map + " (" +
                              std::to_string(at.row) + ", " + std::to_string(at.col) + ")");
      }
      if (seen.insert(next).second) {
        pending.push(next);
      }
    }
  }
  std::set<std::string> visited;
  for (const auto& position : seen) {
    visited.insert(position.map);
  }
  // A map or portal that the walk never touched counts as a fault in the sources. Portals are
  // matched by map name and table index, the same pair that Step records.
  for (const auto& [name, map] : world.maps) {
    if (!visited.contains(name)) {
      throw SourceError(map.file, 0, "the hero can never reach this map");
    }
    for (std::size_t k = 0; k < map.portals.size(); ++k) {
      if (!used.contains({name, k})) {
        throw SourceError(portals, map.portals[k].line,
                          "portal (" + std::to_string(map.portals[k].row) + ", " +
                              std::to_string(map.portals[k].col) + ") of " + name +
                              " can never be reached");
      }
    }
  }
}

// --- Output. ---

void WriteBytes(const fs::path& file, const std::string& bytes, std::int64_t modified) {
  // Creates the missing folders on the way, so the game folder need not exist beforehand.
  fs::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      throw std::runtime_error(file.string() + ": cannot be written");
    }
  }
  // The first entry is the access time and the second the modification time. They are set after
  // the block above has closed the file, since a late flush would replace them with the current
  // time.
  timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
  if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw std::runtime_error(file.string() + ": cannot set its modification time");
  }
}

// The 267 bytes of a 16 x 16 memory-image file: FDh, two unused words, the payload length 260,
// then the width in bits (128), the height (16) and the pixels row by row.
std::string GraphicBytes(const Pixels& pixels) {
  // Numbers stand low byte first: 04h 01h is 260, the 4 bytes of width and height plus 256 pixels.
  // With the 7 bytes before them that makes 267.
  std::string bytes = {'\xFD', '\0', '\0', '\0', '\0', '\x04', '\x01', '\x80', '\0', '\x10', '\0'};
  // Expects resolved pixels from 0 to 255, each of which fits one byte.
  for (int attribute : pixels) {
    bytes.push_back(static_cast<char>(attribute));
  }
  return bytes;
}

// Removes files of one extension that this build did not write, so no stale tile shifts the
// numbering.
void RemoveStale(const fs::path& folder, const std::string& extension,
                 const std::set<std::string>& written) {
  // Subfolders are not entered, so the sprites under tiles/chars need a call of their own.
  if (!fs::is_directory(folder)) {
    return;
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension matches in upper or lower case, while the name must be spelt exactly as
    // written to be kept: an old OLD.GRH goes.
    if (entry.is_regular_file() && lower.ends_with(extension) && !written.contains(name)) {
      fs::remove(entry.path());
    }
  }
}

void WriteWorld(const World& world, const fs::path& out) {
  const std::string crlf = "\r\n";
  std::string palette;
  for (int k = 0; k < 256; ++k) {
    const Rgb& c = world.palette[k];
    palette += std::to_string(k) + "," + std::to_string(c.red) + "," + std::to_string(c.green) +
               "," + std::to_string(c.blue) + crlf;
  }
  WriteBytes(out / "colors.pal", palette, BaseTime);

  std::string boundary;
  // Line n holds the flag of tile number n, in the same manifest order that the file times give
  // the pictures.
  for (const auto& tile : world.tiles) {
    boundary += std::to_string(tile.blocking) + crlf;
  }
  WriteBytes(out / "boundary.lst", boundary, BaseTime);

  std::set<std::string> tileFiles;
  for (std::size_t n = 0; n < world.tiles.size(); ++n) {
    const std::string& name = world.tiles[n].name;
    tileFiles.insert(name + ".grh");
    // n counts from 0 here, so tile number 1 gets BaseTime and every later tile a newer time.
    WriteBytes(out / "tiles" / (name + ".grh"), GraphicBytes(world.pictures.at(name).pixels),
               BaseTime + SecondsPerTile * static_cast<std::int64_t>(n));
  }
  RemoveStale(out / "tiles", ".grh", tileFiles);

  std::set<std::string> spriteFiles;
  for (const auto& sprite : world.sprites) {
    spriteFiles.insert(sprite + ".grh");
    WriteBytes(out / "tiles" / "chars" / (sprite + ".grh"),
               GraphicBytes(world.pictures.at(sprite).pixels), BaseTime);
  }
  RemoveStale(out / "tiles" / "chars", ".grh", spriteFiles);

  std::set<std::string> mapFiles;
  std::string portals = "Portal table of the world Wander. Each map has a section: its name after" +
                        crlf + "two slashes, then row, column, destination and option of every" +
                        crlf + "portal, one per line, up to a line of two backslashes." + crlf;
  for (const auto& [name, map] : world.maps) {
    std::string cells;
    // One number per line, row by row from the top left, 240 lines for a map.
    for (int tile : map.tiles) {
      cells += std::to_string(tile) + crlf;
    }
    mapFiles.insert(name + ".map");
    WriteBytes(out / "maps" / (name + ".map"), cells, BaseTime);

    portals += crlf + "Portals of the map " + name + crlf + "//" + name + crlf;
    for (const auto& portal : map.portals) {
      // The option line is written even when it is empty, so a portal always takes four lines.
      portals += std::to_string(portal.row) + crlf + std::to_string(portal.col) + crlf +
                 portal.destination + crlf + portal.option + crlf;
    }
    // The escapes stand for two backslashes, the end mark that the heading of the file describes.
    portals += "\\\\" + crlf;
  }
  RemoveStale(out / "maps", ".map", mapFiles);
  WriteBytes(out / "portal.dat", portals, BaseTime);
}

// --- Previews for the world maker's eyes: binary PPM pictures. ---

Palette AtHour(Palette palette, int hour) {
  // The hours first to last, both included, with the colours for attributes 2 and 10.
  struct Pair {
    int first;
    int last;
    Rgb grass;
    Rgb shade;
  };
  static const Pair pairs[] = {
      {6, 8, {48, 53, 6}, {58, 43, 23}},   {9, 12, {2, 50, 5}, {2, 35, 5}},
      {13, 18, {2, 50, 5}, {2, 20, 5}},    {19, 21, {48, 53, 6}, {58, 43, 53}},
      {22, 24, {38, 0, 50}, {10, 10, 10}}, {0, 5, {38, 0, 50}, {10, 10, 10}},
  };
  // The palette is a copy, so the one in World keeps its colours. Hour 12 gives attribute 10 the
  // value {2, 35, 5} and hour 13 {2, 20, 5}; an hour outside 0 to 24 changes nothing.
  for (const auto& pair : pairs) {
    if (hour >= pair.first && hour <= pair.last) {
      palette[2] = pair.grass;
      palette[10] = pair.shade;
    }
  }
  return palette;
}

void WritePpm(const fs::path& file, int width, int height, const std::vector<int>& attributes,
              const Palette& palette) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int attribute : attributes) {
    const Rgb& c = palette[attribute];
    for (int v : {c.red, c.green, c.blue}) {
      // Scales 0..63 to 0..255 with whole numbers: 63 becomes 255 and 50 becomes 202. Multiplying
      // first matters, as 50 / 63 alone would be 0.
      bytes.push_back(static_cast<char>(v * 255 / 63));
    }
  }
  std::ofstream(file, std::ios::binary) << bytes;
}

// Copies all 256 pixels without clipping or transparency, so the caller must make sure the square
// fits into the buffer.
void Blit(std::vector<int>& screen, int width, int x, int y, const Pixels& pixels) {
  for (int r = 0; r < TileSize; ++r) {
    for (int c = 0; c < TileSize; ++c) {
      screen[(y + r) * width + x + c] = pixels[r * TileSize + c];
    }
  }
}

void PreviewMap(const World& world, const std::string& name, const fs::path& file, int hour) {
  auto it = world.maps.find(name);
  if (it == world.maps.end()) {
    throw std::runtime_error("no map '" + name + "' to preview");
  }
  // The map fills 20 * 16 = 320 columns but 12 * 16 = 192 rows; the last 8 rows keep attribute 0.
  std::vector<int> screen(320 * 200, 0);
  for (int r = 0; r < MapRows; ++r) {
    for (int c = 0; c < MapColumns; ++c) {
      const auto& tile = world.tiles[it->second.tiles[r * MapColumns + c] - 1];
      Blit(screen, 320, c * TileSize, r * TileSize, world.pictures.at(tile.name).pixels);
    }
  }
  if (name == StartMap) {
    // Shows the hero at pixel (128, 128), facing up. The sprite covers its whole cell, including
    // what it took from its "over" tile.
    Blit(screen, 320, StartCol * TileSize, StartRow * TileSize, world.pictures.at("ashup").pixels);
  }
  WritePpm(file, 320, 200, screen, AtHour(world.palette, hour));
}

// Every tile and sprite on a grid with a one-pixel black gap, eight to a row.
void PreviewSheet(const World& world, const fs::path& file, int hour) {
  std::vector<std::string> names;
  for (const auto& tile : world.tiles) {
    names.push_back(tile.name);
  }
  names.insert(names.end(), world.sprites.begin(), world.sprites.end());
  int columns = 8;
  // Rounds up so that a partly filled last row is kept: 17 pictures give (17 + 7) / 8 = 3 rows.
  int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
  // A cell is 17 pixels wide, so the gap lies to the right of and below each picture and shows
  // attribute 0.
  int width = columns * (TileSize + 1);
  int height = rows * (TileSize + 1);
  std::vector<int> sheet(width * height, 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // % and * bind equally and work from the left: picture 9 is in column 1 and row 1, at pixel
    // (17, 17).
    int x = static_cast<int>(i) % columns * (TileSize + 1);
    int y = static_cast<int>(i) / columns * (TileSize + 1);
    Blit(sheet, width, x, y, world.pictures.at(names[i]).pixels);
  }
  WritePpm(file, width, height, sheet, AtHour(world.palette, hour));
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Both folders are required. Status 2 marks a wrong command line, as against status 1 for a
  // failed build.
  if (args.size() < 2) {
    std::cerr << "usage: worldbuild SOURCE_FOLDER GAME_FOLDER [--preview MAP FILE.ppm] "
                 "[--sheet FILE.ppm] [--hour H]\n";
    return 2;
  }
  fs::path source = args[0];
  fs::path out = args[1];
  std::vector<std::pair<std::string, fs::path>> previews;
  std::optional<fs::path> sheet;
  int hour = 12;
  // The options are parsed before a source is read. Previews add up, while for --sheet and --hour
  // the last one counts. The hour applies to all pictures, wherever it stands on the line.
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--preview" && i + 2 < args.size()) {
      previews.emplace_back(args[i + 1], args[i + 2]);
      i += 2;
    } else if (args[i] == "--sheet" && i + 1 < args.size()) {
      sheet = args[++i];
    } else if (args[i] == "--hour" && i + 1 < args.size() && WholeNumber(args[i + 1])) {
      hour = *WholeNumber(args[++i]);
    } else {
      std::cerr << "worldbuild: unknown argument '" << args[i] << "'\n";
      return 2;
    }
  }
  World world;
  world.palette = ReadPalette(source / "palette.txt");
  world.legend = ReadLegend(source / "legend.txt");
  // Needs the legend to decode pixels, and its tile numbers are needed by ReadMaps, whose maps are
  // in turn needed by ReadPortals. The calls cannot be reordered.
  ReadTiles(world, source);
  ReadMaps(world, source);
  ReadPortals(world, source);
  // Throws on a fault, so WriteWorld below is not reached and an existing game folder stays as it
  // was.
  WalkWorld(world, source);
  WriteWorld(world, out);
  // Comes after the world is written: an unknown map name ends with status 1, but the game folder
  // is already complete.
  for (const auto& [name, file] : previews) {
    PreviewMap(world, name, file, hour);
  }
  if (sheet) {
    PreviewSheet(world, *sheet, hour);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "worldbuild: " << failure.what() << "\n";
    return 1;
  }
}

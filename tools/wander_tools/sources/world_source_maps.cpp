// Reading and checking the map grids and the portal sections of world sources.
#include <algorithm>

#include "source_text.hpp"
#include "world_source.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

using Legend = std::map<char, std::string>;

// One legend entry: a character, a space and a tile name of the manifest.
void ReadLegendEntry(const WorldSource& world, Legend& legend, const fs::path& file,
                     const std::string& text, int line) {
  // For "T tree" the character is T and the name starts at position 2. A line that is too short or
  // lacks the space gives no words and fails the next test.
  auto words =
      text.size() >= 3 && text[1] == ' ' ? Words(text.substr(2)) : std::vector<std::string>{};
  if (words.size() != 1 || text[0] == ' ') {
    throw SourceError(file, line, "expected: a character, a space, a tile name");
  }
  if (!world.tileNumbers.contains(words[0])) {
    throw SourceError(file, line, "'" + words[0] + "' is not in tiles.manifest");
  }
  // A later entry replaces an earlier one for the same character, which lets a map's own legend
  // line override the shared legend.
  legend[text[0]] = words[0];
}

// The legend that all maps start from. The file may be absent when each map brings its own
// entries. A line that starts with # is a remark here, so # can only get a tile from a "legend"
// line within a map.
Legend ReadSharedLegend(const WorldSource& world) {
  Legend legend;
  fs::path file = world.folder / "map_legend.txt";
  if (!fs::exists(file)) {
    return legend;
  }
  auto lines = ReadLines(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '#') {
      continue;
    }
    ReadLegendEntry(world, legend, file, lines[i], static_cast<int>(i) + 1);
  }
  return legend;
}

// A map grid: "legend C TILE" lines of its own, then 12 rows of 20 legend characters.
SourceMap ReadMap(const WorldSource& world, const fs::path& file, const Legend& shared) {
  SourceMap map;
  map.name = file.stem().string();
  map.file = file;
  if (!IsSourceName(map.name)) {
    throw SourceError(file, 0, "a map name is one to eight lower-case letters, digits, _ or -");
  }
  // A copy, so that the entries of one map do not reach the next.
  Legend legend = shared;
  auto lines = ReadLines(file);
  int row = 0;
  // Lines of a row's length that begin with #: rows drawn with # that were taken for remarks.
  int hashedRows = 0;
  int firstHashedLine = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    const std::string& text = lines[i];
    // Only counted here, as a real remark may happen to be 20 characters long. The count matters
    // only if the grid ends up with the wrong number of rows.
    if (text.size() == world::MapColumns && text[0] == '#') {
      firstHashedLine = hashedRows == 0 ? line : firstHashedLine;
      ++hashedRows;
    }
    if (text.empty() || text[0] == '#') {
      continue;
    }
    // Legend lines count only before the first row; after it, such a line is measured as a row
    // like any other.
    if (row == 0 && text.starts_with("legend ")) {
      ReadLegendEntry(world, legend, file, text.substr(7), line);
      continue;
    }
    if (row == world::MapRows) {
      throw SourceError(file, line, "more than 12 rows");
    }
    if (text.size() != world::MapColumns) {
      throw SourceError(
          file, line,
          "a row must hold exactly 20 cells; this one holds " + std::to_string(text.size()));
    }
    for (int col = 0; col < world::MapColumns; ++col) {
      char c = text[static_cast<std::size_t>(col)];
      auto it = legend.find(c);
      if (it == legend.end()) {
        throw SourceError(file, line, std::string("'") + c + "' is not in the legend");
      }
      // Row by row: row 2, column 3 is cell 2 * 20 + 3 = 43. The lookup cannot fail, because
      // ReadLegendEntry admits only names that have a number.
      map.tiles[static_cast<std::size_t>(row * world::MapColumns + col)] =
          world.tileNumbers.at(it->second);
    }
    ++row;
  }
  // Must come before the plain row count check, which would report the same map without the likely
  // cause.
  if (row != world::MapRows && hashedRows > 0) {
    std::string hashed = hashedRows == 1 ? "a row that begins with # was read as a remark"
                                         : std::to_string(hashedRows) +
                                               " rows that begin with # were read as remarks";
    throw SourceError(file, firstHashedLine,
                      "expected 12 rows, found " + std::to_string(row) + ": " + hashed +
                          " (# starts a remark, so draw the first cell of a row with another "
                          "character)");
  }
  if (row != world::MapRows) {
    throw SourceError(file, 0, "expected 12 rows, found " + std::to_string(row));
  }
  return map;
}

// A row or column: a number, or a range FIRST..LAST that gives one portal per cell.
std::vector<int> ReadSpan(const std::string& text, int low, int high, const fs::path& file,
                          int line) {
  // Without dots, find gives npos and substr takes the whole text, so "4" is both first and last,
  // while "3..5" splits into 3 and 5 and gives 3, 4, 5.
  auto dots = text.find("..");
  auto first = WholeNumber(text.substr(0, dots));
  auto last = dots == std::string::npos ? first : WholeNumber(text.substr(dots + 2));
  // Both ends are checked before the list is built, which bounds its length. A backward range such
  // as "5..3" is refused, not turned round.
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

// The options the sources take: none, NOSTAY, or a row shift STAYX+n / STAYX-n by whole rows.
bool IsKnownOption(const std::string& option) {
  if (option.empty() || option == "NOSTAY") {
    return true;
  }
  if (!option.starts_with("STAYX+") && !option.starts_with("STAYX-")) {
    return false;
  }
  auto shift = WholeNumber(option.substr(6));
  // The character after the sign must itself be a digit, which refuses a second sign as in
  // "STAYX+-2". For a bare "STAYX+" this position is the string's terminator, which is no digit.
  return shift && option[6] >= '0' && option[6] <= '9';
}

// A section header "[name]", or nullopt for any other line.
std::optional<std::string> SectionName(const std::vector<std::string>& words) {
  // "[]" is no header, and neither is a name with a space in it, which arrives as two words.
  // ReadPortals then treats the line as a portal and refuses it.
  if (words.size() != 1 || words[0].size() <= 2 || words[0].front() != '[' ||
      words[0].back() != ']') {
    return std::nullopt;
  }
  return words[0].substr(1, words[0].size() - 2);
}

}  // namespace

void ReadMaps(WorldSource& world) {
  Legend shared = ReadSharedLegend(world);
  std::vector<fs::path> files;
  fs::path folder = world.folder / "maps";
  std::error_code status;
  if (fs::is_directory(folder, status)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".txt") {
        files.push_back(entry.path());
      }
    }
  }
  // A directory lists its files in no set order; sorting makes the same map report its fault first
  // each time.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    SourceMap map = ReadMap(world, file, shared);
    world.maps[map.name] = std::move(map);
  }
  // A map kept verbatim is a map all the same, for the portals that lead to it.
  for (const auto& [path, file] : world.verbatim) {
    if (path.starts_with("maps/") && path.ends_with(".map") &&
        path.find('/', 5) == std::string::npos) {
      // Nine characters go, five of "maps/" and four of ".map": "maps/cave.map" has 13 and leaves
      // the 4 of "cave".
      std::string name = path.substr(5, path.size() - 9);
      if (world.maps.contains(name)) {
        throw SourceError(file, 0, "there is also " + world.maps[name].file.string());
      }
      // The tile numbers stay 0, since the grid is not read here. The portal reader needs only the
      // name, and hasSection starts out false as for other maps.
      world.maps[name] = SourceMap{name, file, {}, {}, false};
    }
  }
  if (!world.maps.contains(world::StartMap)) {
    throw SourceError(folder, 0, "there is no map 'grass' to start on");
  }
}

void ReadPortals(WorldSource& world) {
  fs::path file = world.folder / "portals.txt";
  // A verbatim portal.dat can stand in for portals.txt. If the text file is there as well, it is
  // still read and checked in full.
  if (world.verbatim.contains("portal.dat") && !fs::exists(file)) {
    return;
  }
  auto lines = ReadLines(file);
  // Points into world.maps. No map is added while this function runs, so the pointer stays good
  // from header to header.
  SourceMap* section = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (IsBlankOrRemark(lines[i])) {
      continue;
    }
    auto words = Words(lines[i]);
    if (auto name = SectionName(words)) {
      auto it = world.maps.find(*name);
      if (it == world.maps.end()) {
        throw SourceError(file, line, "there is no map '" + *name + "'");
      }
      if (it->second.hasSection) {
        throw SourceError(file, line, "map '" + *name + "' has a second section");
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
    // Spans may reach one cell past each edge: the grid has rows 0 to 11 and columns 0 to 19, and
    // -1 to 12 and -1 to 20 are accepted.
    auto rows = ReadSpan(words[0], -1, world::MapRows, file, line);
    auto cols = ReadSpan(words[1], -1, world::MapColumns, file, line);
    if (!world.maps.contains(words[2])) {
      throw SourceError(file, line, "there is no map '" + words[2] + "'");
    }
    std::string option = words.size() == 4 ? words[3] : "";
    if (!IsKnownOption(option)) {
      throw SourceError(file, line, "'" + option + "' is not NOSTAY, STAYX+n or STAYX-n");
    }
    // One portal for each pair of row and column: rows 3..4 with columns 0..2 give six, row by
    // row, all with the same source line.
    for (int row : rows) {
      for (int col : cols) {
        section->portals.push_back(SourcePortal{row, col, words[2], option, line});
      }
    }
  }
  for (const auto& [name, map] : world.maps) {
    // Holds for verbatim maps too: once portals.txt is read, each map needs its header, even with
    // no portals below it.
    if (!map.hasSection) {
      throw SourceError(file, 0, "map '" + name + "' has no section (an empty one will do)");
    }
    // Counted after the ranges are unfolded, so a single line can pass the limit: -1..12 by -1..20
    // is 14 * 22 = 308 portals.
    if (map.portals.size() > world::PortalFieldCount / 4) {
      throw SourceError(file, 0, "map '" + name + "' has more than 240 portals");
    }
  }
}

}  // namespace wander::tools

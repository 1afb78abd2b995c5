// Reading and checking world sources.
#include "world_source.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "platform/png/png_image.hpp"
#include "source_files.hpp"
#include "source_text.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// Turns a folder of world sources into one checked WorldSource, or into a Problem that carries the
// first fault found. ReadWorldSource wraps ReadEverySource, which fills a single WorldSource in a
// fixed order: verbatim files, palette, tiles and sprites, maps, portals. Each step looks up what
// earlier steps stored there, so the order matters. Pictures are read with their transparent
// pixels as -1, and once all are loaded ResolvePicture fills these from the tiles they stand over.
// Faults travel as SourceError and become a Problem only in the two public readers.
constexpr int Side = world::TileSize;

// The palette: "index red green blue [name]" per line, every index 0..255 once.
Palette ReadPalette(const fs::path& file) {
  Palette palette{};
  // Marks the indices already given, so that a second line for a colour is refused here and a gap
  // is found after the loop.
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
      // The index may go up to 255, but red, green and blue only up to 63.
      int high = k == 0 ? 255 : 63;
      if (!value || *value < 0 || *value > high) {
        throw SourceError(file, line,
                          "'" + words[k] + "' is not a number from 0 to " + std::to_string(high));
      }
      values[k] = *value;
    }
    auto index = static_cast<std::size_t>(values[0]);
    if (seen[index]) {
      throw SourceError(file, line, "colour " + std::to_string(values[0]) + " is given twice");
    }
    seen[index] = true;
    for (std::size_t c = 0; c < 3; ++c) {
      // Three bytes per colour, in the order red, green, blue: the line "5 10 20 63" puts 10, 20
      // and 63 at positions 15, 16 and 17.
      palette[index * 3 + c] = static_cast<std::uint8_t>(values[c + 1]);
    }
  }
  for (std::size_t k = 0; k < 256; ++k) {
    if (!seen[k]) {
      throw SourceError(file, 0, "colour " + std::to_string(k) + " is missing");
    }
  }
  return palette;
}

// The pixel legend: a character, a space, an attribute 0..255 and any remark.
std::map<char, int> ReadPixelLegend(const fs::path& file) {
  std::map<char, int> legend;
  // The legend may be absent, as a world with only PNG pictures needs none; a text picture would
  // then fail at its first character other than '.'.
  if (!fs::exists(file)) {
    return legend;
  }
  auto lines = ReadLines(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    const std::string& text = lines[i];
    if (text.empty() || text[0] == '#') {
      continue;
    }
    // '.' is kept for transparent pixels and a space for the separator, so neither can be an
    // entry. '#' cannot be one either, since such a line was skipped above as a remark.
    if (text.size() < 3 || text[1] != ' ' || text[0] == '.' || text[0] == ' ') {
      throw SourceError(file, line, "expected: a character, a space, an attribute");
    }
    auto words = Words(text.substr(2));
    auto attribute = words.empty() ? std::nullopt : WholeNumber(words[0]);
    if (!attribute || *attribute < 0 || *attribute > 255) {
      throw SourceError(file, line, "the attribute must be a number from 0 to 255");
    }
    if (!legend.emplace(text[0], *attribute).second) {
      throw SourceError(file, line, std::string("'") + text[0] + "' is given twice");
    }
  }
  return legend;
}

// A text picture: an optional "over NAME" line, then 16 lines of 16 legend characters, "." for
// a pixel that shows the tile below.
SourcePicture ReadTextPicture(const fs::path& file, const std::map<char, int>& legend) {
  SourcePicture picture;
  picture.file = file;
  auto lines = ReadLines(file);
  int row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    const std::string& text = lines[i];
    if (text.empty() || text[0] == '#') {
      continue;
    }
    // Taken only before the first row and only once. A later "over" line is measured as a row of
    // pixels: "over grass" has 10 characters, not 16, and is refused.
    if (row == 0 && text.starts_with("over ") && picture.over.empty()) {
      picture.over = text.substr(5);
      picture.overLine = line;
      continue;
    }
    if (row == Side) {
      throw SourceError(file, line, "more than 16 rows of pixels");
    }
    if (text.size() != Side) {
      throw SourceError(file, line, "a row must hold exactly 16 pixels");
    }
    for (int col = 0; col < Side; ++col) {
      char c = text[static_cast<std::size_t>(col)];
      // Stays -1 for a '.', the mark that ResolvePicture looks for.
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
      // Row by row: row 2, column 3 is pixel 2 * 16 + 3 = 35.
      picture.pixels[static_cast<std::size_t>(row * Side + col)] = attribute;
    }
    ++row;
  }
  // Catches too few rows; too many were refused in the loop at the seventeenth.
  if (row != Side) {
    throw SourceError(file, 0, "expected 16 rows of pixels, found " + std::to_string(row));
  }
  return picture;
}

// A PNG picture of 16 x 16 pixels; throws SourceError for a file that is no PNG or another size.
SourcePicture ReadPngSource(const fs::path& file, const Palette& palette, Warnings& warnings) {
  SourcePicture picture;
  picture.file = file;
  // Every path below must pass this check before it writes to picture.pixels, which has room for
  // exactly 256 values.
  auto fits = [&](long width, long height) {
    if (width != Side || height != Side) {
      throw SourceError(file, 0,
                        "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels; tiles and sprites are 16 x 16");
    }
  };
  // The size its header declares is checked before a pixel is unpacked.
  if (auto declared = PngSize(file)) {
    fits(declared->first, declared->second);
  }
  // An indexed picture keeps its indices only where its palette is the world's; one of its
  // own palette (an editor's indexed export) is mapped by colour, as a true-colour one is.
  if (auto indexed = platform::ReadIndexedPng(file);
      indexed && UsesWorldColours(*indexed, palette)) {
    // Checked again on the unpacked picture, because PngSize may have given no size and the copy
    // below trusts the number of pixels.
    fits(indexed->width, indexed->height);
    std::copy(indexed->pixels.begin(), indexed->pixels.end(), picture.pixels.begin());
    return picture;
  }
  platform::Result<RgbImage> rgb = ReadRgbPng(file);
  if (!rgb) {
    throw SourceError(file, 0, rgb.error());
  }
  fits(rgb->width, rgb->height);
  std::vector<std::uint8_t> attributes = MapToPalette(*rgb, palette, file.string(), warnings);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    // Only an alpha of exactly 0 is transparent; 1 to 255 count as opaque. The length test makes a
    // picture without alpha values opaque throughout.
    bool clear = i < rgb->alpha.size() && rgb->alpha[i] == 0;
    picture.pixels[i] = clear ? -1 : attributes[i];
  }
  return picture;
}

// The picture of a tile or sprite: folder/name.txt or folder/name.png, exactly one of them.
SourcePicture ReadPicture(const fs::path& folder, const std::string& name,
                          const std::map<char, int>& legend, WorldSource& world,
                          const fs::path& askedBy, int line) {
  fs::path text = folder / (name + ".txt");
  fs::path png = folder / (name + ".png");
  bool hasText = fs::exists(text);
  bool hasPng = fs::exists(png);
  if (hasText && hasPng) {
    throw SourceError(png, 0, "there is also " + text.string() + ": keep one of the two");
  }
  if (!hasText && !hasPng) {
    throw SourceError(askedBy, line, "no picture " + text.string() + " or " + png.string());
  }
  // OutsideProject answers with the reason for refusing the path, or an empty string. It is asked
  // before the file is opened.
  if (std::string outside = OutsideProject(world.folder, hasText ? text : png); !outside.empty()) {
    throw SourceError(hasText ? text : png, 0, outside);
  }
  // A PNG is matched against world.palette, so the palette must have been read by now.
  SourcePicture picture =
      hasText ? ReadTextPicture(text, legend) : ReadPngSource(png, world.palette, world.warnings);
  // ResolvePicture tells pictures apart by this name when it looks for loops.
  picture.name = name;
  return picture;
}

// Fills the transparent pixels of a picture from the tile it is drawn over, that one first.
void ResolvePicture(WorldSource& world, SourcePicture& picture, std::set<std::string>& active) {
  // A tile that several pictures stand over is worked out once; later visits return here.
  if (picture.resolved) {
    return;
  }
  bool transparent =
      std::any_of(picture.pixels.begin(), picture.pixels.end(), [](int p) { return p < 0; });
  if (picture.over.empty()) {
    if (transparent) {
      throw SourceError(picture.file, 0,
                        "the picture has transparent pixels but names no tile to stand over "
                        "(\"over TILE\")");
    }
    picture.resolved = true;
    return;
  }
  auto below = world.pictures.find(picture.over);
  // The map of pictures also holds the sprites, so the second test keeps a sprite from serving as
  // a ground tile. A tile kept verbatim has no picture here and fails the first test.
  if (below == world.pictures.end() || !world.tileNumbers.contains(picture.over)) {
    throw SourceError(picture.file, picture.overLine, "'over " + picture.over + "' names no tile");
  }
  // The set holds the names on the current chain. With a over b and b over a, the chain adds a,
  // then b, then meets a again and stops; without this the recursion would not end.
  if (!active.insert(picture.name).second) {
    throw SourceError(picture.file, picture.overLine, "the 'over' lines form a loop");
  }
  ResolvePicture(world, below->second, active);
  // Leaves only the current chain in the set, so that a name counts as a loop only while it is
  // still being resolved.
  active.erase(picture.name);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    if (picture.pixels[i] < 0) {
      // The picture below is resolved by now and has no -1 left, so neither has this one, however
      // long the chain.
      picture.pixels[i] = below->second.pixels[i];
    }
  }
  picture.resolved = true;
}

// The manifest: "name 0|1 [over TILE]" per tile in number order, and "sprite NAME over TILE"
// for a PNG sprite drawn over a tile.
void ReadTiles(WorldSource& world, const std::map<char, int>& legend) {
  fs::path manifest = world.folder / SourcesManifest;
  auto lines = ReadLines(manifest);
  // Sprite name to the tile below and its line. The entries are put aside because the sprites are
  // read only after the whole manifest.
  std::map<std::string, std::pair<std::string, int>> spriteOver;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (IsBlankOrRemark(lines[i])) {
      continue;
    }
    auto words = Words(lines[i]);
    // Only the four-word form with "over" third is a sprite line, so "sprite 1" still lists a tile
    // named sprite.
    if (words.size() == 4 && words[0] == "sprite" && words[2] == "over") {
      spriteOver[words[1]] = {words[3], line};
      continue;
    }
    bool over = words.size() == 4 && words[2] == "over";
    if ((words.size() != 2 && !over) || (words[1] != "0" && words[1] != "1")) {
      throw SourceError(manifest, line,
                        "expected: tile name, then 0 (passable) or 1 (blocking), then "
                        "optionally \"over\" and the tile it stands on");
    }
    // Checked before the name goes into a path, so it can hold no separator and no dot.
    if (!IsSourceName(words[0])) {
      throw SourceError(manifest, line,
                        "a tile name is one to eight lower-case letters, digits, _ or -");
    }
    if (world.tileNumbers.contains(words[0])) {
      throw SourceError(manifest, line, "tile '" + words[0] + "' is listed twice");
    }
    world.tiles.push_back(SourceTile{words[0], words[1] == "1" ? 1 : 0});
    // Taken after the push, so numbers start at 1 and follow the manifest: the first tile is 1 and
    // sits at tiles[0]. Moving a line in the manifest renumbers the tiles.
    world.tileNumbers[words[0]] = static_cast<int>(world.tiles.size());
    // A tile kept verbatim still takes its number, as maps refer to it, but needs no picture.
    if (world.verbatim.contains("tiles/" + words[0] + ".grh")) {
      continue;
    }
    SourcePicture picture =
        ReadPicture(world.folder / "tiles", words[0], legend, world, manifest, line);
    // An "over" in the manifest replaces one in the text picture. The file is set to the manifest
    // too, so that a later fault names the file that overLine belongs to.
    if (over) {
      picture.over = words[3];
      picture.overLine = line;
      picture.file = manifest;
    }
    world.pictures[words[0]] = std::move(picture);
  }
  if (world.tiles.empty() || world.tiles.size() > world::MaxTiles) {
    throw SourceError(manifest, 0, "the manifest must list 1 to 480 tiles");
  }
  // With the error code, a missing tiles folder gives an empty loop instead of an exception, as
  // when every tile is kept verbatim.
  std::error_code status;
  for (const auto& entry : fs::directory_iterator(world.folder / "tiles", status)) {
    auto extension = entry.path().extension();
    if ((extension == ".txt" || extension == ".png") &&
        !world.tileNumbers.contains(entry.path().stem().string())) {
      throw SourceError(entry.path(), 0, "this picture is not listed in tiles.manifest");
    }
  }
  for (const std::string& sprite : SpriteNames) {
    // The name is listed even when the sprite is verbatim, so world.sprites keeps the facing order
    // of SpriteNames.
    world.sprites.push_back(sprite);
    if (world.verbatim.contains("tiles/chars/" + sprite + ".grh")) {
      continue;
    }
    SourcePicture picture =
        ReadPicture(world.folder / "sprites", sprite, legend, world, world.folder / "sprites", 0);
    if (auto found = spriteOver.find(sprite); found != spriteOver.end()) {
      picture.over = found->second.first;
      picture.overLine = found->second.second;
      picture.file = manifest;
    }
    world.pictures[sprite] = std::move(picture);
  }
  // Waits until every picture is loaded, since a tile may stand over one that is listed further
  // down.
  for (auto& [name, picture] : world.pictures) {
    std::set<std::string> active;
    ResolvePicture(world, picture, active);
  }
}

}  // namespace

SourceError::SourceError(const fs::path& file, int line, const std::string& what)
    : std::runtime_error(file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                         what) {
}

bool IsSourceName(const std::string& name) {
  if (name.empty() || name.size() > 8) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Defined in world_source_maps.cpp.
void ReadMaps(WorldSource& world);
void ReadPortals(WorldSource& world);

namespace {

// Every source file of the folder, read and checked; throws SourceError at the first fault.
WorldSource ReadEverySource(const fs::path& folder) {
  WorldSource world;
  world.folder = folder;
  std::error_code status;
  if (!fs::is_directory(folder, status)) {
    throw SourceError(folder, 0, "there is no such folder of world sources");
  }
  fs::path verbatim = folder / "verbatim";
  if (fs::is_directory(verbatim, status)) {
    // Filled first, because the tile, map and portal readers ask it what they may skip. An entry
    // that cannot be listed throws filesystem_error, which ReadWorldSource catches.
    for (const auto& entry : fs::recursive_directory_iterator(verbatim)) {
      if (entry.is_regular_file()) {
        if (std::string outside = OutsideProject(folder, entry.path()); !outside.empty()) {
          throw SourceError(entry.path(), 0, outside);
        }
        // The key is the path below "verbatim" with "/" on every host, such as "tiles/tree.grh",
        // the form in which the readers look it up.
        world.verbatim[fs::relative(entry.path(), verbatim).generic_string()] = entry.path();
      }
    }
  }
  world.palette = ReadPalette(folder / "palette.txt");
  ReadTiles(world, ReadPixelLegend(folder / "legend.txt"));
  ReadMaps(world);
  ReadPortals(world);
  return world;
}

}  // namespace

platform::Result<SourcePicture> ReadPngPicture(const fs::path& file, const Palette& palette,
                                               Warnings& warnings) {
  try {
    return ReadPngSource(file, palette, warnings);
  } catch (const SourceError& error) {
    return platform::Problem{error.what()};
  }
}

platform::Result<WorldSource> ReadWorldSource(const fs::path& folder) {
  try {
    return ReadEverySource(folder);
  } catch (const SourceError& error) {
    return platform::Problem{error.what()};
  } catch (const fs::filesystem_error& error) {
    // A folder the host will not list says so itself.
    return platform::Problem{error.what()};
  }
}

}  // namespace wander::tools

// Import of a game folder to world sources, read with the game's own loaders.
#include "world_import.hpp"

#include <algorithm>
#include <set>

#include "app/common/target_folder.hpp"
#include "graphics/graphic_format.hpp"
#include "platform/png/png_image.hpp"
#include "scanned_portals.hpp"
#include "source_files.hpp"
#include "tile_list.hpp"
#include "world/portal_table.hpp"
#include "world_files.hpp"
#include "world_source.hpp"
#include "world_writer.hpp"

namespace wander::tools {

namespace fs = std::filesystem;
using runtime::Text;

namespace {

// Rebuilds editable sources from a finished game folder. Run fixes the tile order first, then
// loads colours, tiles and sprites, then maps, then portals, and gathers it all in one
// WorldSource; the order matters, since map cells are checked against the number of tiles and
// portals against the known maps. KeepWhatDiffers then builds that world in memory and compares it
// with the original files, so that whatever would not come back byte for byte is marked to be
// copied. WriteSources writes the result last, so a failure before it leaves the output folder
// untouched.
constexpr std::size_t FileLimit = 16 * 1024 * 1024;
constexpr int Side = world::TileSize;

std::string Lower(std::string text) {
  // std::tolower is defined for values of unsigned char and EOF, so the characters are passed as
  // unsigned char; a plain char above 127 could be negative.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The source name of a file name of the game ("LAVA.GRH" gives "lava"); empty when the sources
// cannot hold it.
std::string SourceName(const Text& file, const std::string& extension) {
  std::string lower = Lower(file);
  if (!lower.ends_with(extension)) {
    return "";
  }
  std::string name = lower.substr(0, lower.size() - extension.size());
  return IsSourceName(name) ? name : "";
}

// A whole number written as the sources would write it, or nullopt.
std::optional<int> Canonical(const Text& text) {
  // The text has to survive the way to a number and back: "12" and "-1" pass, while "07", "+5" and
  // "12a" give 7, 5 and 12, which print differently and are refused. Four characters at most keep
  // the value far from overflow.
  if (text.empty() || text.size() > 4) {
    return std::nullopt;
  }
  try {
    int value = std::stoi(text);
    return std::to_string(value) == text ? std::optional<int>(value) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Accepts no option, NOSTAY, or STAYX with a sign and one to three digits. "STAYX-12" leaves "12"
// after its first six characters and passes; "STAYX+" leaves nothing and fails.
bool IsSourceOption(const Text& option) {
  if (option.empty() || option == "NOSTAY") {
    return true;
  }
  if (!option.starts_with("STAYX+") && !option.starts_with("STAYX-")) {
    return false;
  }
  std::string shift = option.substr(6);
  return !shift.empty() && shift.size() <= 3 &&
         std::ranges::all_of(shift, [](char c) { return c >= '0' && c <= '9'; });
}

// Holds one import from start to end. Its steps pass data through the members, so they work only
// in the order Run calls them, and an object serves for one run.
class Importer {
 public:
  Importer(const WorldLocation& location, fs::path out, TileOrder order)
      : location_(location), session_(location), out_(std::move(out)), order_(order) {}

  ImportReport Run();

 private:
  bool ChooseOrder(std::vector<Text>& order);
  std::optional<SourcePicture> Picture(const Text& file, const std::string& name);
  void ReadMaps();
  bool ReadPortals();
  void KeepWhatDiffers();
  void WriteSources();
  // Writes a source file whole (relative to the output, "/" between folders), making its folder;
  // a file that cannot be written ends the import.
  void WriteWhole(const std::string& file, const std::string& bytes);
  std::string MapText(const SourceMap& map, const std::map<int, char>& legend) const;

  WorldLocation location_;
  ToolSession session_;
  fs::path out_;
  std::optional<app::TargetFolder> target_;  // out_, once the sources are written
  TileOrder order_;
  // Filled step by step by Run. An entry in its verbatim map starts with an empty path, meaning
  // "to be kept, file not yet located"; KeepWhatDiffers puts in the host path or drops the entry.
  WorldSource world_;
  // False once a portal cannot be written in the sources' form; portals.txt is then left out and
  // portal.dat is marked to be kept whole.
  bool portalsFriendly_ = true;
  ImportReport report_;
};

// Settles which tile has which number, on which the cells of the maps depend. False means that
// report_.error is set and the import has to stop.
bool Importer::ChooseOrder(std::vector<Text>& order) {
  // Read before the catalogue is loaded, so that the comparison below uses the list as the world's
  // last start left it.
  std::optional<std::vector<Text>> last = ReadTileList(session_.Machine());
  try {
    session_.LoadCatalogue();
  } catch (const runtime::RuntimeError& failure) {
    report_.error = "the game cannot start this world: " + ReportLine(failure);
    return false;
  }
  const world::GameState& state = session_.State();
  std::vector<Text> listing;
  for (int n = 1; n <= std::min(static_cast<int>(state.tileCount), world::MaxTiles); ++n) {
    listing.push_back(*state.tileNames.At(n));
  }
  order = listing;
  // With no stored list, with one equal to the listing, or on request, the present listing stands
  // and there is nothing to ask.
  if (!last || *last == listing || order_ == TileOrder::Listing) {
    return true;
  }
  if (order_ == TileOrder::Ask) {
    // Finds the first place where the two lists part. With A, B, D stored and A, C, B, D listed,
    // first is 1, so the message names number 2 and B. When the stored list is just the shorter
    // one, the first extra name of the listing is given instead.
    std::size_t first = 0;
    while (first < last->size() && first < listing.size() && (*last)[first] == listing[first]) {
      ++first;
    }
    std::string which = first < last->size() ? (*last)[first] : listing[first];
    report_.error =
        "the listing of the tiles folder no longer matches the world's last tile.lst (from "
        "number " +
        std::to_string(first + 1) + " on, " + which +
        " the first): a tile file was saved anew or the world was copied without its dates. "
        "Choose the order with --order tile.lst (the numbers the maps were made with) or "
        "--order listing (the numbers the game gives the tiles now); \"wander-tools check\" "
        "names every tile that moved";
    return false;
  }
  // A stored name keeps its place even when its file is gone, so the numbers after it do not
  // shift. Tiles the stored list lacks go to the end, where they change no existing number.
  order = *last;
  for (const Text& name : listing) {
    if (std::ranges::find(order, name) == order.end()) {
      order.push_back(name);
    }
  }
  return true;
}

// The picture of a graphic file when it is a 16 x 16 picture as build makes them; nullopt
// otherwise (the file is then kept verbatim).
std::optional<SourcePicture> Importer::Picture(const Text& file, const std::string& name) {
  std::optional<std::string> bytes = ReadWorldFile(session_.Machine(), file, FileLimit);
  constexpr std::size_t Pixels = Side * Side;
  // The size test comes first: it makes sure that there are 256 pixel bytes to cut from the end.
  if (!bytes ||
      bytes->size() != graphics::MemoryImageHeaderSize + graphics::ImageBlockHeaderSize + Pixels) {
    return std::nullopt;
  }
  std::string pixels = bytes->substr(bytes->size() - Pixels);
  // Encoding the pixels again must give the same file, headers included; otherwise a PNG would
  // lose something. The width is passed in bits, 16 * 8 = 128 for a row of 16 one-byte pixels.
  if (graphics::EncodeGraphicFile(Side * 8, Side, pixels) != *bytes) {
    return std::nullopt;
  }
  SourcePicture picture;
  picture.name = name;
  for (std::size_t i = 0; i < Pixels; ++i) {
    picture.pixels[i] = static_cast<unsigned char>(pixels[i]);
  }
  picture.resolved = true;
  return picture;
}

void Importer::ReadMaps() {
  // A folder that cannot be listed counts as empty here; Run then stops because the start map is
  // missing.
  auto entries = session_.Machine().drive.Files().ListFolder({"GD", "WANDER", "MAPS"});
  for (const platform::FolderEntry& entry :
       entries.value_or(std::vector<platform::FolderEntry>{})) {
    if (entry.isFolder) {
      continue;
    }
    std::string name = SourceName(entry.name, ".map");
    if (name.empty()) {
      // The game may still open it by a destination that names it with its extension.
      world_.verbatim["maps/" + Lower(entry.name)] = fs::path();
      continue;
    }
    SourceMap map;
    map.name = name;
    std::optional<std::string> bytes =
        ReadWorldFile(session_.Machine(), "maps\\" + entry.name, FileLimit);
    std::string rest = bytes.value_or("");
    bool friendly = bytes.has_value();
    // Takes one line per cell, row by row, and stops at the first that is not a plain tile number
    // with CR LF after it. For "12\r\n7\r\n" the first cell becomes 12 and rest starts at "7".
    for (std::size_t cell = 0; cell < map.tiles.size() && friendly; ++cell) {
      std::size_t end = rest.find("\r\n");
      std::optional<int> tile =
          end == std::string::npos ? std::nullopt : Canonical(rest.substr(0, end));
      friendly = tile && *tile >= 1 && *tile <= static_cast<int>(world_.tiles.size());
      map.tiles[cell] = tile.value_or(0);
      rest = end == std::string::npos ? "" : rest.substr(end + 2);
    }
    // Bytes left after the last cell would be lost in a text grid, so such a map is kept whole as
    // well. It still enters maps below, because portals may lead to it and its own portals are
    // read by its name.
    if (!friendly || !rest.empty()) {
      world_.verbatim["maps/" + name + ".map"] = fs::path();
    }
    world_.maps[name] = std::move(map);
  }
}

// The portal table of every map, read with the game's own LoadPortals; false when some record
// cannot be written as the sources write portals.
bool Importer::ReadPortals() {
  // Goes through the game's state: currentMap is set, LoadPortals fills the table for that map,
  // and the records are read back from it. The first record that does not fit ends the reading, so
  // one note at most is added.
  world::GameState& state = session_.State();
  for (auto& [name, map] : world_.maps) {
    state.currentMap = name;
    try {
      runtime::RoutineScope scope(runtime::Routine::LoadPortals);
      world::LoadPortals(session_.Game());
    } catch (const runtime::RuntimeError&) {
      // A load that broke off may have left its channel open, so all are closed before the session
      // is used again.
      session_.Machine().channels.CloseAll();
      report_.notes.push_back("portal.dat has no section the game can read for the map " + name);
      return false;
    }
    map.hasSection = true;
    for (int index : ScannedPortalRecords(state)) {
      world::PortalFields fields = world::ReadPortalFields(state, index);
      std::optional<int> row = Canonical(fields.row);
      std::optional<int> col = Canonical(fields.column);
      // Rows and columns may lie one step outside the map, from -1 up to and including MapRows or
      // MapColumns. The destination must be a map already read, which is why ReadMaps runs first.
      if (!row || !col || *row < -1 || *row > world::MapRows || *col < -1 ||
          *col > world::MapColumns || !world_.maps.contains(fields.destination) ||
          !IsSourceOption(fields.option)) {
        report_.notes.push_back("the portal of " + name + " at row " + fields.row + ", column " +
                                fields.column +
                                " is not in the form of the "
                                "sources (whole row and column, a map of the world, NOSTAY, "
                                "STAYX+n or STAYX-n)");
        return false;
      }
      map.portals.push_back(SourcePortal{*row, *col, fields.destination, fields.option, 0});
    }
    report_.portals += static_cast<int>(map.portals.size());
  }
  return true;
}

// Every file build would make that would not give back the world's own bytes is kept verbatim.
void Importer::KeepWhatDiffers() {
  fs::path game = location_.GameFolderPath();
  for (auto& [path, kept] : world_.verbatim) {
    kept.clear();
  }
  // A trial build from what has been gathered, held in memory. Comparing its bytes with the
  // world's shows what the sources would lose, so no rule per file kind is needed.
  GameFiles made = MakeGameFiles(world_);
  for (const auto& [path, file] : made) {
    // Build paths are turned into the game's form for the read: "tiles/lava.grh" becomes
    // "TILES\LAVA.GRH".
    Text dosName = runtime::UpperCase(path);
    std::ranges::replace(dosName, '/', '\\');
    std::optional<std::string> original = ReadWorldFile(session_.Machine(), dosName, FileLimit);
    // A file already marked stays marked even if its bytes agree, since the earlier steps found
    // that the sources cannot express it.
    if (original && *original == file.bytes && !world_.verbatim.contains(path)) {
      continue;
    }
    world_.verbatim[path] = fs::path();
  }
  for (auto& [path, kept] : world_.verbatim) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
      std::size_t end = path.find('/', start);
      // For the last part end is npos, and substr cuts the huge count down to what is left:
      // "maps/old.map" gives "maps" and "old.map".
      parts.push_back(path.substr(start, end - start));
      if (end == std::string::npos) {
        break;
      }
      start = end + 1;
    }
    std::optional<fs::path> host = FindHostPath(game, parts);
    if (host) {
      kept = *host;
      report_.notes.push_back(path + " is kept as it is, in verbatim/" + path +
                              ": the sources cannot give back its exact bytes");
    }
  }
  // Entries without a host file are those the build makes but the world does not have; there is
  // nothing to copy, so they are dropped.
  std::erase_if(world_.verbatim, [](const auto& entry) { return entry.second.empty(); });
}

std::string Importer::MapText(const SourceMap& map, const std::map<int, char>& legend) const {
  std::string text =
      "# The map " + map.name + ": 12 rows of 20 cells, each character a tile of map_legend.txt.\n";
  for (int row = 0; row < world::MapRows; ++row) {
    for (int col = 0; col < world::MapColumns; ++col) {
      // Cells lie row after row: row 2, column 5 is cell 2 * 20 + 5 = 45. A tile without a
      // character makes at() throw, so the legend has to cover the whole map.
      text += legend.at(map.tiles[static_cast<std::size_t>(row * world::MapColumns + col)]);
    }
    text += "\n";
  }
  return text;
}

// One portal line per run of records that differ only by one step of the row or the column.
std::string PortalSection(const SourceMap& map) {
  std::string text = "\n[" + map.name + "]\n";
  const auto& portals = map.portals;
  // The records keep their order, and only neighbours in the list are joined. Cells 3 7, 3 8 and 3
  // 9 with the same destination and option become "3 7..9"; a following 4 9 starts a new line.
  for (std::size_t i = 0; i < portals.size();) {
    std::size_t j = i + 1;
    auto same = [&](const SourcePortal& a, const SourcePortal& b) {
      return a.destination == b.destination && a.option == b.option;
    };
    // The first two records fix the direction of the run, along the row or down the column. If
    // neither fits, j stays at i + 1 and the record gets a line of its own.
    bool alongRow = j < portals.size() && same(portals[i], portals[j]) &&
                    portals[j].row == portals[i].row && portals[j].col == portals[i].col + 1;
    bool alongCol = !alongRow && j < portals.size() && same(portals[i], portals[j]) &&
                    portals[j].col == portals[i].col && portals[j].row == portals[i].row + 1;
    // The row or column that stays fixed is compared with the first record, the one that moves
    // with the record just before.
    while (j < portals.size() && same(portals[i], portals[j]) &&
           ((alongRow && portals[j].row == portals[i].row &&
             portals[j].col == portals[j - 1].col + 1) ||
            (alongCol && portals[j].col == portals[i].col &&
             portals[j].row == portals[j - 1].row + 1))) {
      ++j;
    }
    const SourcePortal& first = portals[i];
    const SourcePortal& last = portals[j - 1];
    std::string rows = std::to_string(first.row);
    std::string cols = std::to_string(first.col);
    if (alongCol) {
      rows += ".." + std::to_string(last.row);
    }
    if (alongRow) {
      cols += ".." + std::to_string(last.col);
    }
    text += rows + " " + cols + " " + first.destination +
            (first.option.empty() ? "" : " " + first.option) + "\n";
    // Goes on behind the run; j is at least i + 1, so the loop ends.
    i = j;
  }
  return text;
}

void Importer::WriteWhole(const std::string& file, const std::string& bytes) {
  // The folder is opened at the first write and then reused. A failure is thrown, which Run turns
  // into report_.error; files written before it stay.
  if (!target_) {
    platform::Result<app::TargetFolder> opened = app::TargetFolder::Open(out_);
    if (!opened) {
      throw std::runtime_error(opened.error());
    }
    target_.emplace(std::move(*opened));
  }
  if (auto written = target_->Write(file, bytes); !written) {
    throw std::runtime_error(written.error());
  }
}

void Importer::WriteSources() {
  std::string palette = "# The 256 colours: index, red, green, blue (0..63 each).\n";
  // Three values per colour in a row: colour 10 has its red, green and blue at 30, 31 and 32.
  for (std::size_t k = 0; k < 256; ++k) {
    palette += std::to_string(k) + " " + std::to_string(world_.palette[k * 3]) + " " +
               std::to_string(world_.palette[k * 3 + 1]) + " " +
               std::to_string(world_.palette[k * 3 + 2]) + "\n";
  }
  WriteWhole("palette.txt", palette);

  std::string manifest =
      "# The tiles in number order: name (the picture is tiles/NAME.png), then 1 if the hero\n"
      "# cannot enter it, else 0. Add new tiles at the end.\n";
  std::vector<std::uint8_t> colours = Palette8Bit(world_.palette);
  auto writePng = [&](const SourcePicture& picture, const std::string& file) {
    // The pixel values go into the PNG as palette indices, not as colours, so two indices that
    // share a colour stay distinct.
    platform::IndexedImage image{Side, Side, {}, colours};
    for (int attribute : picture.pixels) {
      image.pixels.push_back(static_cast<std::uint8_t>(attribute));
    }
    platform::Result<std::string> png = platform::EncodeIndexedPng(image);
    if (!png) {
      throw std::runtime_error(png.error());
    }
    WriteWhole(file, *png);
  };
  for (const SourceTile& tile : world_.tiles) {
    manifest += tile.name + " " + std::to_string(tile.blocking) + "\n";
    // A tile whose file was no plain picture has no entry here. It keeps its line in the manifest,
    // and so its number, but gets no PNG.
    if (auto picture = world_.pictures.find(tile.name); picture != world_.pictures.end()) {
      writePng(picture->second, "tiles/" + tile.name + ".png");
    }
  }
  WriteWhole("tiles.manifest", manifest);
  for (const std::string& sprite : world_.sprites) {
    if (auto picture = world_.pictures.find(sprite); picture != world_.pictures.end()) {
      writePng(picture->second, "sprites/" + sprite + ".png");
    }
  }

  // A character per tile the maps use: its first letter where it is free.
  std::map<int, char> legend;
  std::set<char> used;
  // Neither a space nor "#" is in the pool, as IsBlankOrRemark takes them at the start of a line
  // for a blank or a remark. That leaves 62 letters and digits and 31 other signs, 93 in all.
  const std::string pool =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
      "!\"$%&'()*+,-./:;<=>?@[]^_`{|}~\\";
  for (const auto& [name, map] : world_.maps) {
    for (int tile : map.tiles) {
      if (tile == 0 || legend.contains(tile)) {
        continue;
      }
      char first = world_.tiles[static_cast<std::size_t>(tile - 1)].name[0];
      char chosen = 0;
      // The tile "lava" tries "l", then "L", then the pool from its start. With all 93 characters
      // taken, chosen stays 0 and the import ends.
      for (char c : std::string{first, static_cast<char>(std::toupper(first))} + pool) {
        if (!used.contains(c)) {
          chosen = c;
          break;
        }
      }
      if (chosen == 0) {
        throw std::runtime_error("the maps use more tiles than there are characters for a legend");
      }
      legend[tile] = chosen;
      used.insert(chosen);
    }
  }
  std::string mapLegend = "# A character of the map grids, a space, the tile it stands for.\n";
  for (const auto& [tile, c] : legend) {
    mapLegend +=
        std::string(1, c) + " " + world_.tiles[static_cast<std::size_t>(tile - 1)].name + "\n";
  }
  WriteWhole("map_legend.txt", mapLegend);
  for (const auto& [name, map] : world_.maps) {
    // A map kept verbatim gets no grid, so there are not two sources for the same file.
    if (!world_.verbatim.contains("maps/" + name + ".map")) {
      WriteWhole("maps/" + name + ".txt", MapText(map, legend));
    }
  }
  if (portalsFriendly_) {
    std::string portals =
        "# A section [MAP] per map, then one portal per line: ROW COLUMN DESTINATION [OPTION].\n"
        "# A range 7..11 gives one portal per cell.\n";
    for (const auto& [name, map] : world_.maps) {
      portals += PortalSection(map);
    }
    WriteWhole("portals.txt", portals);
  }
  for (const auto& [path, host] : world_.verbatim) {
    auto kept = ReadSourceFile(host);
    if (!kept || !*kept) {
      throw std::runtime_error(host.string() + ": cannot be read" +
                               (kept ? std::string() : ": " + kept.error()));
    }
    WriteWhole("verbatim/" + path, **kept);
  }
}

ImportReport Importer::Run() {
  std::error_code status;
  // Refused before anything is read, so that an import does not mix with files already there.
  if (fs::exists(out_, status) && !fs::is_empty(out_, status)) {
    report_.error = out_.string() + " already holds files; import writes into a new folder";
    return report_;
  }
  // Has to come before ChooseOrder, which opens tile.lst in the current folder.
  session_.EnterGameFolder();
  std::vector<Text> order;
  if (!ChooseOrder(order)) {
    return report_;
  }
  try {
    session_.LoadColours();
  } catch (const runtime::RuntimeError& failure) {
    report_.error = "the game cannot load colors.pal: " + ReportLine(failure);
    return report_;
  }
  // The colours are taken from the screen's registers, so LoadColours must have run.
  std::ranges::copy(session_.Screen().Memory().dacRegisters, world_.palette.begin());
  const world::GameState& state = session_.State();
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::string name = SourceName(order[i], ".grh");
    if (name.empty()) {
      report_.error = "the tile file " + order[i] +
                      " has a name the sources cannot hold (one "
                      "to eight letters, digits, _ or -)";
      return report_;
    }
    // The flag belongs to the tile's number in the chosen order, not to its place in the listing.
    // A missing flag or a value other than 1 counts as a tile that can be entered.
    const runtime::Single* flag = state.tileBlocking.At(static_cast<int>(i) + 1);
    world_.tiles.push_back(SourceTile{name, flag != nullptr && *flag == 1 ? 1 : 0});
    world_.tileNumbers[name] = static_cast<int>(i) + 1;
    if (auto picture = Picture("tiles\\" + order[i], name)) {
      world_.pictures[name] = *picture;
    }
  }
  for (const std::string& sprite : SpriteNames) {
    world_.sprites.push_back(sprite);
    if (auto picture = Picture("tiles\\chars\\" + runtime::UpperCase(sprite) + ".GRH", sprite)) {
      world_.pictures[sprite] = *picture;
    }
  }
  ReadMaps();
  if (!world_.maps.contains(world::StartMap)) {
    report_.error = "the world has no map grass.map to start on";
    return report_;
  }
  // Portals are taken over as a whole or not at all: after one misfit the portals read so far are
  // cleared from all maps, and portal.dat is kept in their place.
  portalsFriendly_ = ReadPortals();
  if (!portalsFriendly_) {
    for (auto& [name, map] : world_.maps) {
      map.portals.clear();
    }
    world_.verbatim["portal.dat"] = fs::path();
  }
  // The comparison has to come first, since WriteSources decides by the verbatim entries which
  // maps to write as text and which files to copy.
  try {
    KeepWhatDiffers();
    WriteSources();
  } catch (const std::exception& failure) {
    report_.error = failure.what();
    return report_;
  }
  report_.maps = static_cast<int>(world_.maps.size());
  report_.tiles = static_cast<int>(world_.tiles.size());
  return report_;
}

}  // namespace

ImportReport ImportWorld(const WorldLocation& location, const fs::path& sources, TileOrder order) {
  return Importer(location, sources, order).Run();
}

}  // namespace wander::tools

// The files of a game folder made from world sources, written whole.
#include "world_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "app/common/target_folder.hpp"
#include "graphics/graphic_format.hpp"
#include "source_files.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// Turns world sources into the files of a game folder in two stages. MakeGameFiles builds all
// contents in memory, each with a modification time, and lets files kept verbatim replace the made
// ones. WriteGameFolder then looks for leftovers in the folder, writes the new files and removes
// the leftovers last. The times tie the stages together: they put the tiles in number order, and
// they let a later build recognise files an earlier one made.
const std::string CrLf = "\r\n";

// Stores each pixel's colour as one byte. Colours above 127 may turn negative as char, but their
// bits are kept. The width is passed times eight, the height as it is: a tile of 16 pixels gives
// 128 and 16.
std::string PictureFile(const SourcePicture& picture) {
  std::string pixels;
  pixels.reserve(picture.pixels.size());
  for (int attribute : picture.pixels) {
    pixels.push_back(static_cast<char>(attribute));
  }
  return graphics::EncodeGraphicFile(world::TileSize * 8, world::TileSize, pixels);
}

// The palette is one flat row of red, green and blue values, so colour k starts at k * 3. Colour 4
// with 48, 6, 6 sits at 12 to 14 and becomes the line "4,48,6,6".
std::string PaletteFile(const Palette& palette) {
  std::string text;
  for (std::size_t k = 0; k < 256; ++k) {
    text += std::to_string(k) + "," + std::to_string(palette[k * 3]) + "," +
            std::to_string(palette[k * 3 + 1]) + "," + std::to_string(palette[k * 3 + 2]) + CrLf;
  }
  return text;
}

std::string PortalFile(const WorldSource& world) {
  std::string text = "Portal table of the world Wander. Each map has a section: its name after" +
                     CrLf + "two slashes, then row, column, destination and option of every" +
                     CrLf + "portal, one per line, up to a line of two backslashes." + CrLf;
  for (const auto& [name, map] : world.maps) {
    text += CrLf + "Portals of the map " + name + CrLf + "//" + name + CrLf;
    for (const SourcePortal& portal : map.portals) {
      // Each portal takes exactly four lines, such as 6, 20, shore, NOSTAY. An empty option still
      // writes its empty line, which keeps the next portal in step.
      text += std::to_string(portal.row) + CrLf + std::to_string(portal.col) + CrLf +
              portal.destination + CrLf + portal.option + CrLf;
    }
    // In the source each backslash is written twice, so this is the line of two backslashes that
    // ends a section. A map without portals gets its section too.
    text += "\\\\" + CrLf;
  }
  return text;
}

// The characters pass through unsigned char because tolower is undefined for negative values other
// than EOF.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The folders a build removes stale files from, with the extension of those files.
const std::pair<const char*, const char*> BuiltFolders[] = {
    {"tiles", ".grh"}, {"tiles/chars", ".grh"}, {"maps", ".map"}};

}  // namespace

// Tile numbers start at 1: tile 1 gets BaseTime itself and tile 3 gets BaseTime plus twice
// SecondsPerTile. MadeByABuild relies on this spacing, so change the two together.
std::int64_t TileTime(int tileNumber) {
  return BaseTime + SecondsPerTile * (tileNumber - 1);
}

GameFiles MakeGameFiles(const WorldSource& world) {
  GameFiles files;
  files["colors.pal"] = {PaletteFile(world.palette), BaseTime};
  std::string boundary;
  for (const SourceTile& tile : world.tiles) {
    // One line per tile in manifest order, so the line number is the tile number.
    boundary += std::to_string(tile.blocking) + CrLf;
  }
  files["boundary.lst"] = {boundary, BaseTime};
  for (std::size_t n = 0; n < world.tiles.size(); ++n) {
    const std::string& name = world.tiles[n].name;
    auto picture = world.pictures.find(name);
    // A tile without a picture still gets an entry, with no bytes, and so keeps its place in the
    // numbering.
    std::string bytes = picture != world.pictures.end() ? PictureFile(picture->second) : "";
    files["tiles/" + name + ".grh"] = {bytes, TileTime(static_cast<int>(n) + 1)};
  }
  for (const std::string& sprite : world.sprites) {
    auto picture = world.pictures.find(sprite);
    std::string bytes = picture != world.pictures.end() ? PictureFile(picture->second) : "";
    // Sprites are not numbered, so they all share BaseTime.
    files["tiles/chars/" + sprite + ".grh"] = {bytes, BaseTime};
  }
  for (const auto& [name, map] : world.maps) {
    // A map kept as it is gets its entry from the loop over the verbatim files below.
    if (world.verbatim.contains("maps/" + name + ".map")) {
      continue;
    }
    std::string cells;
    for (int tile : map.tiles) {
      cells += std::to_string(tile) + CrLf;
    }
    files["maps/" + name + ".map"] = {cells, BaseTime};
  }
  files["portal.dat"] = {PortalFile(world), BaseTime};
  // A file kept as it is replaces the one made, and keeps the time the manifest gives a tile.
  // A file kept without a host file yet (an import that is still choosing) has no bytes.
  for (const auto& [path, host] : world.verbatim) {
    std::string bytes;
    if (!host.empty()) {
      auto read = ReadSourceFile(host);
      // Two cases end here: the read failed, or it succeeded but found no content. Only the first
      // has an error text to add.
      if (!read || !*read) {
        throw std::runtime_error(host.string() + ": cannot be read" +
                                 (read ? std::string() : ": " + read.error()));
      }
      bytes = std::move(**read);
    }
    auto made = files.find(path);
    // Looked up before the assignment below, which would create a missing entry. A verbatim
    // picture for tile 3 thus keeps the time of tile 3, while a path nothing was made for gets
    // BaseTime.
    std::int64_t modified = made != files.end() ? made->second.modified : BaseTime;
    files[path] = {std::move(bytes), modified};
  }
  return files;
}

bool SetModified(const fs::path& file, std::int64_t seconds) {
  // The first entry is the access time, the second the modification time. Both get zero
  // nanoseconds, which MadeByABuild requires.
  timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

bool MadeByABuild(std::int64_t modifiedSeconds, long modifiedNanoseconds) {
  // Judges by the time alone: it must be a whole number of tile steps after BaseTime, with fewer
  // than MaxTiles steps. Tile 3 gives two steps and passes; a time before BaseTime or with a
  // fraction of a second does not.
  std::int64_t since = modifiedSeconds - BaseTime;
  return modifiedNanoseconds == 0 && since >= 0 && since % SecondsPerTile == 0 &&
         since / SecondsPerTile < world::MaxTiles;
}

platform::Result<std::vector<std::string>> WriteGameFolder(const fs::path& root,
                                                           const std::string& below,
                                                           const GameFiles& files, bool replace) {
  platform::Result<app::TargetFolder> target =
      app::TargetFolder::Open(root, below.empty() ? root : root / below);
  if (!target) {
    return platform::Problem{target.error()};
  }
  // Puts the subfolder in front of a path for the calls on the target. The keys of files and the
  // returned list stay without it.
  auto in = [&](const std::string& path) { return below.empty() ? path : below + "/" + path; };
  // The files the game would take into the world that this build does not make: a build's own
  // go, the user's stop the build unless replace says they go too.
  std::vector<std::string> stale;
  std::string foreign;
  for (const auto& [folder, extension] : BuiltFolders) {
    auto found = target->Files(in(folder));
    if (!found) {
      return platform::Problem{found.error()};
    }
    for (const app::TargetFolder::File& file : *found) {
      std::string path = std::string(folder) + "/" + file.name;
      // The extension is compared in lower case, so ".GRH" counts as well. Files with other
      // extensions are left alone, and those this build makes are not leftovers.
      if (!LowerCase(file.name).ends_with(extension) || files.contains(path)) {
        continue;
      }
      // Collects every leftover, whoever made it; foreign holds only the names for the message.
      stale.push_back(path);
      if (!MadeByABuild(file.modifiedSeconds, file.modifiedNanoseconds)) {
        foreign += (foreign.empty() ? "" : ", ") + path;
      }
    }
  }
  // Decided before anything is written or removed, so a refused build leaves the files in the
  // folder as they were.
  if (!foreign.empty() && !replace) {
    return platform::Problem{target->PathOf(below).string() +
                             " holds files no build made, which the game would take into the "
                             "world: " +
                             foreign + "; move them away, or build with --replace to remove them"};
  }
  for (const auto& [path, file] : files) {
    platform::ReplaceOptions options;
    // The time goes along with the write, since the tile order depends on it.
    options.modifiedSeconds = file.modified;
    if (auto made = target->Write(in(path), file.bytes, options); !made) {
      return platform::Problem{made.error()};
    }
  }
  std::vector<std::string> removed;
  // Leftovers go only after all new files are written, so a failed write does not cost the folder
  // its old ones. With replace set, this includes the files no build made.
  for (const std::string& path : stale) {
    if (auto gone = target->Remove(in(path)); !gone) {
      return platform::Problem{gone.error()};
    }
    removed.push_back(path);
  }
  return removed;
}

}  // namespace wander::tools

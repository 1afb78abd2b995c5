// The files of a game folder made from world sources, written whole.
#include "world_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

#include "graphics/graphic_format.hpp"
#include "source_files.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

const std::string CrLf = "\r\n";

std::string PictureFile(const SourcePicture& picture) {
  std::string pixels;
  pixels.reserve(picture.pixels.size());
  for (int attribute : picture.pixels) {
    pixels.push_back(static_cast<char>(attribute));
  }
  return graphics::EncodeGraphicFile(world::TileSize * 8, world::TileSize, pixels);
}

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
      text += std::to_string(portal.row) + CrLf + std::to_string(portal.col) + CrLf +
              portal.destination + CrLf + portal.option + CrLf;
    }
    text += "\\\\" + CrLf;
  }
  return text;
}

std::string LowerCase(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Removes the files of one extension in a folder that are not among those written.
void RemoveStale(const fs::path& folder, const std::string& extension,
                 const std::set<std::string>& written) {
  std::error_code status;
  if (!fs::is_directory(folder, status)) {
    return;
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && LowerCase(name).ends_with(extension) &&
        !written.contains(name)) {
      fs::remove(entry.path());
    }
  }
}

}  // namespace

std::int64_t TileTime(int tileNumber) {
  return BaseTime + SecondsPerTile * (tileNumber - 1);
}

GameFiles MakeGameFiles(const WorldSource& world) {
  GameFiles files;
  files["colors.pal"] = {PaletteFile(world.palette), BaseTime};
  std::string boundary;
  for (const SourceTile& tile : world.tiles) {
    boundary += std::to_string(tile.blocking) + CrLf;
  }
  files["boundary.lst"] = {boundary, BaseTime};
  for (std::size_t n = 0; n < world.tiles.size(); ++n) {
    const std::string& name = world.tiles[n].name;
    auto picture = world.pictures.find(name);
    std::string bytes = picture != world.pictures.end() ? PictureFile(picture->second) : "";
    files["tiles/" + name + ".grh"] = {bytes, TileTime(static_cast<int>(n) + 1)};
  }
  for (const std::string& sprite : world.sprites) {
    auto picture = world.pictures.find(sprite);
    std::string bytes = picture != world.pictures.end() ? PictureFile(picture->second) : "";
    files["tiles/chars/" + sprite + ".grh"] = {bytes, BaseTime};
  }
  for (const auto& [name, map] : world.maps) {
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
      if (!read || !*read) {
        throw std::runtime_error(host.string() + ": cannot be read" +
                                 (read ? std::string() : ": " + read.error()));
      }
      bytes = std::move(**read);
    }
    auto made = files.find(path);
    std::int64_t modified = made != files.end() ? made->second.modified : BaseTime;
    files[path] = {std::move(bytes), modified};
  }
  return files;
}

bool SetModified(const fs::path& file, std::int64_t seconds) {
  timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

namespace {

// WriteGameFolder's work; throws std::runtime_error (or the host's filesystem_error) at the first
// file that cannot be written.
void WriteEveryFile(const fs::path& gameFolder, const GameFiles& files) {
  std::map<fs::path, std::set<std::string>> written;
  for (const auto& [path, file] : files) {
    fs::path target = gameFolder / path;
    fs::create_directories(target.parent_path());
    fs::path scratch = target;
    scratch += ".part" + std::to_string(getpid());
    {
      std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
      out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
      out.close();
      if (!out) {
        fs::remove(scratch);
        throw std::runtime_error(target.string() + ": cannot be written");
      }
    }
    if (!SetModified(scratch, file.modified)) {
      fs::remove(scratch);
      throw std::runtime_error(target.string() + ": cannot set its modification time");
    }
    fs::rename(scratch, target);
    written[target.parent_path()].insert(target.filename().string());
  }
  RemoveStale(gameFolder / "tiles", ".grh", written[gameFolder / "tiles"]);
  RemoveStale(gameFolder / "tiles" / "chars", ".grh", written[gameFolder / "tiles" / "chars"]);
  RemoveStale(gameFolder / "maps", ".map", written[gameFolder / "maps"]);
}

}  // namespace

platform::Result<void> WriteGameFolder(const fs::path& gameFolder, const GameFiles& files) {
  try {
    WriteEveryFile(gameFolder, files);
  } catch (const std::runtime_error& failure) {
    return platform::Problem{failure.what()};
  }
  return {};
}

}  // namespace wander::tools

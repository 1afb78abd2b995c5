// A Tiled project built into a game folder as "wander-tools build" builds world sources.
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "pictures/converters.hpp"
#include "sources/source_files.hpp"
#include "sources/world_build.hpp"
#include "sources/world_source.hpp"
#include "tiled_project.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

// Turns the project into a WorldSource in memory and hands it to the build. Problems are collected
// and checked at stages, so several are told in one run, yet the build is not reached while
// findings holds an error.
Findings ImportTiled(const fs::path& project, const WorldLocation& output) {
  WorldEntries entries;
  std::vector<fs::path> tilePictures;
  Findings findings = ReadTiledProject(project, entries, tilePictures);
  std::vector<fs::path> sprites;
  std::error_code status;
  // With the error code, a missing sprites folder gives an empty loop, so a project without
  // sprites is accepted.
  for (const auto& item : fs::directory_iterator(project / "sprites", status)) {
    if (LowerCase(item.path().extension().string()) != ".png") {
      continue;
    }
    if (std::string outside = OutsideProject(project, item.path()); !outside.empty()) {
      findings.errors.push_back(ShownInProject(item.path(), project) + " " + outside);
      continue;
    }
    sprites.push_back(item.path());
  }
  // Host listings come in no fixed order; sorting gives the same sprite order on every run.
  std::ranges::sort(sprites);
  if (!fs::is_regular_file(project / "colors.pal")) {
    findings.errors.push_back(
        "colors.pal: missing; the palette of the world goes beside the "
        "tileset");
  }
  // Stops before the palette is loaded, since every picture read below needs it.
  if (!findings.Ok()) {
    return findings;
  }

  WorldSource world;
  world.folder = project;
  try {
    // The project folder holds colors.pal as a game folder does: the game's loader reads it.
    world.palette = WorldPalette(WorldLocation::GameFolder(project));
  } catch (const runtime::RuntimeError& failure) {
    findings.errors.push_back("colors.pal: the game cannot read it: " + ReportLine(failure) +
                              "; wander-tools check names the line");
    return findings;
  }
  // Reads one PNG against the world's palette and files it in world.pictures under the name given.
  // A failure is added to findings and the caller's loop goes on, so all bad pictures are told
  // together.
  auto picture = [&](const std::string& name, const fs::path& png) {
    platform::Result<SourcePicture> read = ReadPngPicture(png, world.palette, world.warnings);
    if (!read) {
      findings.errors.push_back(read.error());
      return;
    }
    read->name = name;
    read->resolved = true;
    // A pixel of -1 stands for a transparent one, which has no palette colour. The picture is
    // still stored, but the check of findings before the build keeps it from being used.
    if (std::ranges::find(read->pixels, -1) != read->pixels.end()) {
      findings.errors.push_back(ShownInProject(png, project) +
                                ": transparent pixels; the game draws pictures whole, so "
                                "paint the ground under an object into its picture");
    }
    world.pictures[name] = *read;
  };
  for (std::size_t n = 0; n < entries.tiles.size(); ++n) {
    const TileEntry& tile = entries.tiles[n];
    world.tiles.push_back({tile.name, tile.blocking ? 1 : 0});
    // The position in the tileset fixes the game's number, counted from 1: entries.tiles[0] gets
    // number 1. tilePictures runs parallel to entries.tiles, so the same n picks the picture.
    world.tileNumbers[tile.name] = static_cast<int>(n) + 1;
    picture(tile.name, tilePictures[n]);
  }
  for (const fs::path& sprite : sprites) {
    std::string name = LowerCase(sprite.stem().string());
    world.sprites.push_back(name);
    picture(name, sprite);
  }
  // The build names a portal by its line in the sources; here each gets a number of its own,
  // told back as its map and object.
  std::vector<std::pair<std::string, std::string>> portalNames;
  for (const MapEntry& map : entries.maps) {
    SourceMap& source = world.maps[map.name];
    source.name = map.name;
    source.file = map.file;
    source.tiles = map.tiles;
    source.hasSection = true;
    for (const PortalEntry& portal : map.portals) {
      // The count runs on across maps. If the first map has 3 portals, the first portal of the
      // second map gets number 4 and its name is portalNames[3].
      int number = static_cast<int>(portalNames.size()) + 1;
      portalNames.emplace_back(
          (project / "portals.txt").string() + ":" + std::to_string(number),
          ShownInProject(map.file, project) + ": portal object " + std::to_string(portal.objectId));
      source.portals.push_back({portal.row, portal.col, portal.destination, portal.option, number});
    }
  }
  // Each portal's line number is read from the text and looked up, so that a message costs the
  // same however many portals there are.
  const std::string portalsFile = (project / "portals.txt").string() + ":";
  // Rewrites one message of the build into the project's terms. With portal 12 known,
  // "portals.txt:12" and the folder before it become the map file and "portal object" with the
  // object's id. Text around a match is copied unchanged.
  auto named = [&](const std::string& text) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = text.find(portalsFile); at != std::string::npos;
         at = text.find(portalsFile, done)) {
      std::size_t digits = at + portalsFile.size();
      std::size_t end = digits;
      // Nine digits at most, so that stoul cannot overflow even where unsigned long has 32 bits.
      while (end < text.size() && end - digits < 9 &&
             std::isdigit(static_cast<unsigned char>(text[end]))) {
        ++end;
      }
      std::size_t number = end > digits ? std::stoul(text.substr(digits, end - digits)) : 0;
      // A digit right after the nine read means the number is longer, so it is not taken for a
      // portal. Without digits the number is 0, which is unknown too.
      bool known = number >= 1 && number <= portalNames.size() &&
                   (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end])));
      out.append(text, done, at - done);
      // An unknown number keeps its original text, so nothing is lost from the message.
      out += known ? portalNames[number - 1].second : text.substr(at, end - at);
      // The search resumes in text behind the match, not in out, so an inserted name is never
      // searched again.
      done = end;
    }
    out.append(text, done);
    std::string mapsFolder = project.string() + "/";
    // Shortens the remaining paths to ones within the project. The search goes on from the same
    // position, since erasing moves the following text there.
    for (std::size_t at = out.find(mapsFolder); at != std::string::npos;
         at = out.find(mapsFolder, at)) {
      out.erase(at, mapsFolder.size());
    }
    return out;
  };
  // Covers the picture errors gathered above; past this point the build may write to output.
  if (!findings.Ok()) {
    return findings;
  }
  BuildRequest request;
  request.output = output;
  BuildReport report = BuildWorldSource(world, request);
  for (const std::string& warning : report.warnings) {
    findings.warnings.push_back(named(warning));
  }
  for (const std::string& error : report.errors) {
    findings.errors.push_back(named(error));
  }
  return findings;
}

}  // namespace wander::tools::tiled

// A world file made from a game folder, with the game's own tile listing and drawing.
#include "world_pack.hpp"

#include <algorithm>

#include "app/common/whole_file.hpp"
#include "app/common/world_hash.hpp"
#include "pictures/render.hpp"
#include "platform/png/png_image.hpp"
#include "platform/zip/zip_directory.hpp"
#include "platform/zip/zip_writer.hpp"
#include "world/game.hpp"
#include "world_files.hpp"

namespace wander::tools {

namespace fs = std::filesystem;
namespace zip = platform::zip;

namespace {

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The world files of the game folder, by path; the problem names a file that cannot be read
// or carried, or the limit the world is over (app::ReadWorldFolder).
platform::Result<std::vector<app::WorldFolderFile>> ReadGameFolder(const fs::path& game) {
  platform::Result<std::vector<app::WorldFolderFile>> files = app::ReadWorldFolder(game);
  if (!files) {
    return platform::Problem{files.error()};
  }
  for (const app::WorldFolderFile& file : *files) {
    if (file.path.find('/') == std::string::npos &&
        (Lower(file.path) == app::WorldInfoName || Lower(file.path) == app::CoverName)) {
      return platform::Problem{(game / file.path).string() + ": a world file holds its own " +
                               Lower(file.path) +
                               " at the root, so a game file of that name cannot be carried; "
                               "rename or remove it"};
    }
  }
  return files;
}

// The tile files as the game lists them at its start, oldest first: the game's own catalogue.
std::vector<std::string> TileOrder(const WorldLocation& world) {
  ToolSession session(world);
  try {
    session.EnterGameFolder();
    session.LoadCatalogue();
  } catch (const runtime::RuntimeError&) {
    // The names are read before "boundary.lst", whatever becomes of that.
    session.Machine().channels.CloseAll();
  }
  std::vector<std::string> order;
  const world::GameState& state = session.State();
  for (int n = 1; n <= std::min(static_cast<int>(state.tileCount), world::MaxTiles); ++n) {
    order.push_back(*state.tileNames.At(n));
  }
  return order;
}

// The cover: the start map at noon with the hero on the start cell, as a PNG; empty (and a note)
// when the game cannot draw it.
std::string Cover(const WorldLocation& world, std::vector<std::string>& notes) {
  HeroPlacement hero{static_cast<int>(world::StartRow), static_cast<int>(world::StartCol),
                     static_cast<int>(world::StartFacing)};
  try {
    platform::VideoMemory screen = RenderMap(world, world::StartMap, 12, hero);
    platform::Result<std::string> png = platform::EncodeIndexedPng(platform::ScreenImage(screen));
    if (png) {
      return *png;
    }
    notes.push_back("no cover.png: " + png.error());
  } catch (const runtime::RuntimeError& failure) {
    notes.push_back("no cover.png: the game cannot draw its start: " + ReportLine(failure));
  }
  return {};
}

}  // namespace

PackReport PackWorld(const PackRequest& request) {
  PackReport report;
  report.check = CheckWorld(request.world);
  if (request.strict && report.check.HasErrors()) {
    report.error = "the world has errors, and --strict packs none with errors";
    return report;
  }
  // A drive C's GD\WANDER as the host spells it.
  fs::path game = request.world.gameFolder;
  if (game.empty()) {
    game = FindHostPath(request.world.driveC, {"GD", "WANDER"})
               .value_or(request.world.GameFolderPath());
  }
  platform::Result<std::vector<app::WorldFolderFile>> files = ReadGameFolder(game);
  if (!files) {
    report.error = files.error();
    return report;
  }
  std::vector<app::WorldHashFile> hashed;
  for (const app::WorldFolderFile& file : *files) {
    hashed.push_back({file.path, file.bytes});
  }
  app::WorldInfo info = request.info;
  info.tileOrder = TileOrder(request.world);
  info.hash = app::WorldHash(std::move(hashed));
  std::string json = app::WorldInfoJson(info);
  std::string cover = Cover(request.world, report.notes);

  // The notes first, as readers list a directory: then the game's files. The notes bear the
  // newest file's time, so that packing the same world again gives the same bytes.
  std::int64_t packed = 0;
  for (const app::WorldFolderFile& file : *files) {
    packed = std::max(packed, file.modified100ns);
  }
  std::vector<zip::ZipSource> sources{{app::WorldInfoName, json, packed}};
  if (!cover.empty()) {
    sources.push_back({app::CoverName, cover, packed});
  }
  for (const app::WorldFolderFile& file : *files) {
    sources.push_back({file.path, file.bytes, file.modified100ns});
  }
  std::string archive =
      zip::WriteZipArchive(sources, request.stored ? zip::Packing::Stored : zip::Packing::Smallest);
  // What the programs could not open is never written.
  if (platform::Result<std::vector<zip::ZipEntry>> back = zip::ReadZipDirectory(archive); !back) {
    report.error = "the world file would not open: " + back.error();
    return report;
  }
  if (platform::Result<void> written = app::WriteFileWhole(request.output, archive); !written) {
    report.error = written.error();
    return report;
  }
  report.files = static_cast<int>(files->size());
  report.hash = info.hash;
  return report;
}

}  // namespace wander::tools

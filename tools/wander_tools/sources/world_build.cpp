// Building a world from its sources.
#include "world_build.hpp"

#include <stdlib.h>

#include <cerrno>

#include "app/common/target_folder.hpp"
#include "pictures/converters.hpp"
#include "pictures/render.hpp"
#include "platform/png/rgb_png.hpp"
#include "world_source.hpp"
#include "world_walk.hpp"
#include "world_writer.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

// Turns world sources into a game folder in two passes. BuildWorldSource makes the files in
// memory, writes them to a ScratchFolder and has the built world walked there; when the walk finds
// no errors, the same files plus the tile list it returned go to the requested output. Previews
// come last because WritePreviews renders from that output. BuildWorld puts the reading of the
// sources in front, and one BuildReport gathers the messages and counts on the way.
ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "wander-build-XXXXXX").string();
  // mkdtemp makes the folder and replaces the X's in the buffer it is given, so pattern holds the
  // real name afterwards and is copied to path_ only then.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a scratch folder", fs::path(pattern),
                               std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the program.
  fs::remove_all(path_, ignored);
}

namespace {

void WritePreviews(const BuildRequest& request, const WorldSource& world, BuildReport& report) {
  // Through the folder's descriptor, so that a link planted at a picture's name is replaced.
  platform::Result<app::TargetFolder> folder = app::TargetFolder::Open(request.previewDir);
  if (!folder) {
    report.errors.push_back(folder.error());
    return;
  }
  auto write = [&](const std::string& name, const platform::Result<std::string>& png) {
    // A picture that failed to encode and one that failed to write end in the same result, so both
    // are reported in one place. The false returned then stops the loop over the maps.
    platform::Result<void> written =
        png ? folder->Write(name, *png) : platform::Result<void>(platform::Problem{png.error()});
    if (!written) {
      report.errors.push_back(written.error());
      return false;
    }
    report.previews.push_back(request.previewDir / name);
    return true;
  };
  for (const auto& [name, map] : world.maps) {
    std::optional<HeroPlacement> hero;
    // The hero is drawn on the start map only, at the default placement.
    if (name == world::StartMap) {
      hero = HeroPlacement{};
    }
    platform::IndexedImage image =
        platform::ScreenImage(RenderMap(request.output, name, request.hour, hero));
    if (!write(name + ".png", platform::EncodeIndexedPng(image))) {
      return;
    }
  }
  // A tile the sheet cannot draw is crossed out on it; the walk has said what is wrong.
  Warnings ignored;
  platform::Result<RgbImage> sheet = TileSheet(request.output, request.hour, ignored);
  if (!sheet) {
    report.errors.push_back(sheet.error());
    return;
  }
  write("tiles.png", platform::EncodeRgbPng(sheet->width, sheet->height, sheet->rgb));
}

}  // namespace

BuildReport BuildWorld(const BuildRequest& request) {
  platform::Result<WorldSource> world = ReadWorldSource(request.sources);
  if (!world) {
    BuildReport report;
    report.errors.push_back(world.error());
    return report;
  }
  return BuildWorldSource(*world, request);
}

BuildReport BuildWorldSource(const WorldSource& world, const BuildRequest& request) {
  BuildReport report;
  report.warnings = world.warnings;
  try {
    GameFiles files = MakeGameFiles(world);
    ScratchFolder scratch;
    // A failure here or in the walk returns before the output is touched. The scratch folder goes
    // when the try block is left, by a return or an exception too.
    if (auto written = WriteGameFolder(scratch.Path(), "", files); !written) {
      report.errors.push_back(written.error());
      return report;
    }
    WalkOutcome walk = WalkBuiltWorld(WorldLocation::GameFolder(scratch.Path()), world);
    report.warnings.insert(report.warnings.end(), walk.warnings.begin(), walk.warnings.end());
    report.positions = walk.positions;
    if (!walk.errors.empty()) {
      report.errors = walk.errors;
      // Added after the walk because the walk supplies its text; the scratch copy was written
      // without it.
      return report;
    }
    // The list the game itself writes at start-up, so that a check finds a moved tile at once.
    files["tile.lst"] = {walk.tileList, BaseTime};
    const WorldLocation& output = request.output;
    // A game folder is written to directly. With a drive C the files go below "gd/wander" on it.
    auto written = output.gameFolder.empty()
                       ? WriteGameFolder(output.driveC, "gd/wander", files, request.replace)
                       : WriteGameFolder(output.gameFolder, "", files, request.replace);
    if (!written) {
      report.errors.push_back(written.error());
      return report;
    }
    report.removed = std::move(*written);
  } catch (const std::exception& failure) {
    report.errors.emplace_back(failure.what());
    return report;
  }
  report.maps = static_cast<int>(world.maps.size());
  report.tiles = static_cast<int>(world.tiles.size());
  for (const auto& [name, map] : world.maps) {
    report.portals += static_cast<int>(map.portals.size());
  }
  // The world is in place by now, so a preview that fails adds an error and leaves the written
  // files as they are.
  if (!request.previewDir.empty()) {
    try {
      WritePreviews(request, world, report);
    } catch (const runtime::RuntimeError& failure) {
      report.errors.push_back("the previews cannot be drawn: " + ReportLine(failure));
    }
  }
  return report;
}

}  // namespace wander::tools

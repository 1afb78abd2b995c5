// The subcommands of wander-tools that make and mend worlds: build, import, new, restamp, pack.
#include <iostream>
#include <memory>

#include "app/common/world_argument.hpp"
#include "cli.hpp"
#include "platform/host/host_streams.hpp"
#include "tile_list.hpp"
#include "world_build.hpp"
#include "world_import.hpp"
#include "world_pack.hpp"
#include "world_template.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// The world that -o or --game-dir names for writing: made when missing.
std::optional<WorldLocation> OutputLocation(const Settings& settings) {
  // The two tests are equal when both options are given or both are missing, so this one
  // comparison demands exactly one of them.
  if (settings.output.empty() == settings.gameDir.empty()) {
    platform::ReportProblem("wander-tools",
                            "name where to write the world: -o DRIVE_C or --game-dir DIR");
    return std::nullopt;
  }
  if (!settings.gameDir.empty()) {
    return WorldLocation::GameFolder(settings.gameDir);
  }
  return WorldLocation(settings.output);
}

// A wrong choice of options returns OptionProblem before anything is built, and errors in the
// sources return Failed. The other commands here keep the same split between a badly put request
// and work that went wrong.
int RunBuild(const Settings& settings) {
  auto output = OutputLocation(settings);
  if (!output) {
    return OptionProblem;
  }
  // Filled by position, so the values must follow the order of BuildRequest's fields. PackSource
  // fills one the same way.
  BuildRequest request{settings.sources, *output, settings.previews, settings.hour,
                       settings.replace};
  BuildReport report = BuildWorld(request);
  Warn(report.warnings);
  // Every error is printed before the command fails, so a maker can mend several in one go.
  for (const std::string& error : report.errors) {
    platform::ReportProblem("wander-tools", "error: " + error);
  }
  if (!report.errors.empty()) {
    return Failed;
  }
  std::cout << "built " << output->GameFolderPath().string() << ": " << report.maps
            << (report.maps == 1 ? " map, " : " maps, ") << report.tiles
            << (report.tiles == 1 ? " tile, " : " tiles, ") << report.portals
            << (report.portals == 1 ? " portal" : " portals") << "; the walk stepped from "
            << report.positions << " places\n";
  // The removed names are relative to the game folder, so they are joined to it to print a full
  // path.
  for (const std::string& removed : report.removed) {
    std::cout << "removed " << (output->GameFolderPath() / removed).string()
              << ": this build does not make it\n";
  }
  for (const fs::path& preview : report.previews) {
    std::cout << "preview " << preview.string() << "\n";
  }
  return 0;
}

// Two modes share one report: with --accept the present order is recorded by AcceptTileOrder,
// otherwise Restamp gives the files new times, with the order taken from the sources' manifest if
// one is named.
int RunRestamp(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  // --sources names an order to stamp the files by, which means nothing when the present order is
  // being kept. The pair is refused rather than one option being silently dropped.
  if (settings.accept && !settings.sources.empty()) {
    platform::ReportProblem("wander-tools", "--accept changes no time: it takes no --sources");
    return OptionProblem;
  }
  RestampReport report =
      settings.accept ? AcceptTileOrder(*location) : Restamp(*location, settings.sources);
  // Warnings come out before the error test, so they are seen even when the restamp fails.
  Warn(report.warnings);
  if (!report.error.empty()) {
    platform::ReportProblem("wander-tools", report.error);
    return Failed;
  }
  if (settings.accept) {
    std::cout << "kept the present order of " << report.stamped << " tile files as the tile "
              << "order of " << location->GameFolderPath().string() << "\n";
    return 0;
  }
  std::cout << "restamped " << report.stamped << " tile files of "
            << location->GameFolderPath().string() << " in the order of " << report.order << "\n";
  return 0;
}

int RunImport(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  // The option's OneOf rule admits only the two names, so Ask is what remains when --order was not
  // given. ImportWorld then gets no preference between the listing and tile.lst.
  TileOrder order = settings.order == "tile.lst"  ? TileOrder::TileList
                    : settings.order == "listing" ? TileOrder::Listing
                                                  : TileOrder::Ask;
  ImportReport report = ImportWorld(*location, settings.output, order);
  // Notes are printed ahead of the error test, since they may matter to an import that stopped as
  // well as to one that finished.
  for (const std::string& note : report.notes) {
    platform::ReportProblem("wander-tools", "note: " + note);
  }
  if (!report.error.empty()) {
    platform::ReportProblem("wander-tools", report.error);
    return Failed;
  }
  std::cout << "imported " << location->GameFolderPath().string() << " into " << settings.output
            << ": " << report.maps << " maps, " << report.tiles << " tiles, " << report.portals
            << " portals\n";
  return 0;
}

int RunPack(const Settings& settings) {
  // Declared here and handed to PackSource to fill, because a world built from sources lies in
  // this scratch folder. It has to live until PackWorld has read the files, and it stays null for
  // a world that already exists as a folder or file.
  std::unique_ptr<ScratchFolder> scratch;
  auto location = PackSource(settings, scratch);
  if (!location) {
    return OptionProblem;
  }
  PackRequest request{.world = *location,
                      .output = settings.output,
                      .info = {},
                      .strict = settings.strict,
                      .stored = settings.stored};
  // These words are passed on as typed, and an option left out passes on whatever its setting
  // holds by default. The nested info is filled after the request, field by field.
  request.info.name = settings.name;
  request.info.author = settings.author;
  request.info.licence = settings.licence;
  request.info.worldVersion = settings.worldVersion;
  request.info.description = settings.description;
  PackReport report = PackWorld(request);
  // The check's findings go to standard output before the error is looked at, so a pack that was
  // refused still shows what was found.
  std::cout << FormatText(report.check);
  for (const std::string& note : report.notes) {
    platform::ReportProblem("wander-tools", "note: " + note);
  }
  if (!report.error.empty()) {
    platform::ReportProblem("wander-tools", report.error);
    return Failed;
  }
  std::cout << "packed " << location->GameFolderPath().string() << " into " << settings.output
            << ": " << report.files << (report.files == 1 ? " file" : " files") << ", world "
            << report.hash << "\n";
  return 0;
}

// Settings.sources is the place to write here, whereas for build it is the place to read. The same
// field serves both, so the message can print the build command that follows directly.
int RunNew(const Settings& settings) {
  if (auto written = WriteTemplate(settings.sources); !written) {
    platform::ReportProblem("wander-tools", written.error());
    return Failed;
  }
  std::cout << "wrote a new world into " << settings.sources << " (read its README.txt); build "
            << "it with: wander-tools build " << settings.sources << " -o DRIVE_C\n";
  return 0;
}

}  // namespace

// Finds the world to pack in one of three ways: from the world options when SRC is missing, by
// building SRC when it holds sources, or by resolving it as an existing world. Only the second way
// sets scratch, and the location returned then points inside that folder, so the caller must keep
// it alive while using the location. An empty result means that the problem was already reported
// by this function or left to Locate.
std::optional<WorldLocation> PackSource(const Settings& settings,
                                        std::unique_ptr<ScratchFolder>& scratch) {
  if (settings.sources.empty()) {
    return Locate(settings);
  }
  // SRC together with either option would name two worlds, so the pair is refused even if both
  // lead to the same place.
  if (!settings.driveC.empty() || !settings.gameDir.empty()) {
    platform::ReportProblem("wander-tools",
                            "name the world once: SRC, --drive-c DIR or --game-dir DIR");
    return std::nullopt;
  }
  std::error_code ignored;
  fs::path source = settings.sources;
  // A tiles.manifest file marks a folder as world sources. This is tested first, so such a folder
  // is built and not taken for a finished world. The error code form keeps a path that cannot be
  // examined from throwing; it counts as no sources and goes on to ResolveWorld.
  if (fs::is_regular_file(source / "tiles.manifest", ignored)) {
    scratch = std::make_unique<ScratchFolder>();
    WorldLocation built = WorldLocation::GameFolder(scratch->Path() / "wander");
    // Built into a fresh scratch folder with no previews, the hour at 12 and no replacing, since
    // there are no earlier files there to remove.
    BuildReport report = BuildWorld({source, built, {}, 12, false});
    Warn(report.warnings);
    for (const std::string& error : report.errors) {
      platform::ReportProblem("wander-tools", "error: " + error);
    }
    if (!report.errors.empty()) {
      return std::nullopt;
    }
    return built;
  }
  // Anything else is told apart by its shape: a drive C, a game folder or a world file. A path
  // that fits none of them is reported with the resolver's own words.
  auto place = app::ResolveWorld(source, app::WorldNaming::ByShape);
  if (!place) {
    platform::ReportProblem("wander-tools", place.error());
    return std::nullopt;
  }
  // A filled game folder wins. Otherwise the place is a drive C, and the location is made from
  // that.
  return place->gameFolder.empty() ? WorldLocation(place->driveC)
                                   : WorldLocation::GameFolder(place->gameFolder);
}

void AddSourceCommands(CommandLine& line) {
  // All the commands write into this one Settings, and the handlers read it when they run, after
  // this function has returned. They capture by reference, so the command line must outlive them.
  // A field can mean different things by command: sources is SRC for build, new and pack, but the
  // value of --sources for restamp.
  Settings& settings = line.settings;
  Command build = line.Add(
      line.program, "build",
      "Make a game folder from world sources (as \"new\" writes them and docs/world-making.md "
      "describes): every source checked, with file and line; the world walked with the game's "
      "own movement and portals from the start, refusing a step that leaves the hero on a "
      "blocking cell and a map the hero can never reach; then every file written whole, the "
      "tiles stamped with times in manifest order, and tile.lst as the game lists them. Nothing "
      "is written when there is an error. Tile and map files of the game folder that the build "
      "does not make are removed, and named, when an earlier build made them (they carry a "
      "build's time); a game folder holding others is refused unless --replace is given. No "
      "link in the game folder is written through.",
      [&] { return RunBuild(settings); });
  build.Add("SRC", settings.sources, "The folder of world sources").Required();
  // Neither this option nor --game-dir is marked as required, because either will do. The rule
  // that exactly one is given is kept by OutputLocation when the command runs.
  build
      .Add("-o,--output", settings.output,
           "The drive C folder to write; the world goes into its gd/wander")
      .TypeName("DIR");
  build
      .Add("--game-dir", settings.gameDir,
           "Write into this game folder itself instead of a drive C")
      .TypeName("DIR");
  build.Flag("--replace", settings.replace,
             "Remove the .map and .grh files of the game folder's maps/ and tiles/ that the "
             "build does not make, even those no build made");
  build
      .Add("--preview", settings.previews,
           "Also write PNG pictures of every map (as the game draws it, the hero on the "
           "start cell of grass) and of every tile into this folder")
      .TypeName("DIR");
  AddHour(build, settings.hour);

  Command fresh = line.Add(
      line.program, "new",
      "Write a small playable world's sources into a new folder: a palette, four tiles drawn "
      "as text, the hero facing four ways, two maps joined by a portal, and remarks in every "
      "file that explain it. Edit them in any editor, then build.",
      [&] { return RunNew(settings); });
  fresh.Add("SRC", settings.sources, "The new folder of world sources").Required();

  Command importCommand = line.Add(
      line.program, "import",
      "Turn a game folder into world sources: the maps as grids with a legend made from the "
      "tile names, the portals by sections with ranges folded, the manifest in the world's tile "
      "order with the blocking flags, the palette as text and every picture as a PNG. A build "
      "of them gives back the same bytes of every file the game reads and the same tile order; "
      "a file the sources cannot give back exactly is kept as it is under verbatim/. Stops when "
      "the tiles' listing no longer matches the world's last tile.lst, unless --order says "
      "which to follow.",
      [&] { return RunImport(settings); });
  AddWorldOptions(importCommand, settings);
  // Here the output is a folder of sources, while for build the same setting is a drive C folder.
  importCommand.Add("-o,--output", settings.output, "The new folder of world sources")
      .Required()
      .TypeName("SRC");
  // The two spellings must match the ones RunImport compares with. A name added only here would
  // fall through to TileOrder::Ask.
  importCommand
      .Add("--order", settings.order,
           "The tile order when the listing and tile.lst differ: tile.lst (the numbers "
           "the maps were made with) or listing (the numbers the game gives now)")
      .OneOf({"tile.lst", "listing"});

  Command restamp = line.Add(
      line.program, "restamp",
      "Give the tile files times in the order the world keeps (.wander-tiles in the game "
      "folder, the listing of a start before the tiles moved), else of its last tile.lst (or of "
      "the manifest of its sources), so that the game numbers them as before: the mend for a "
      "tile saved anew in an editor or a world copied without its dates (cp -r). Tile files in "
      "neither follow, in their present order. Only the files' times change.",
      [&] { return RunRestamp(settings); });
  AddWorldOptions(restamp, settings);
  Command pack = line.Add(
      line.program, "pack",
      "Pack a world into one world file (NAME.wander) that wander and these tools open as they "
      "open a folder: a zip of every file of the game folder as it is, with its time to 100 ns, "
      "a world with problems too (check's findings are printed), plus world.json (the words "
      "below, the tile order as the game lists it and the world's hash) and cover.png, the start "
      "map at noon. SRC is world sources (built first, as build does), a game folder, a drive C "
      "folder or a world file.",
      [&] { return RunPack(settings); });
  // Not required, unlike SRC of build and new, since --drive-c or --game-dir may name the world
  // instead. PackSource refuses SRC given along with either of them.
  pack.Add("SRC", settings.sources, "The world: sources, game folder, drive C or world file");
  AddWorldOptions(pack, settings);
  AddOutput(pack, settings.output, "world file");
  // None of the descriptive options is required. RunPack copies them into the request's info, so a
  // new one needs a line there too.
  pack.Add("--name", settings.name, "The world's name, shown as the window's title");
  pack.Add("--author", settings.author, "Who made it");
  pack.Add("--licence", settings.licence, "Its licence, as \"CC-BY-4.0\"");
  pack.Add("--world-version", settings.worldVersion, "The world's own version, as \"1.2\"");
  pack.Add("--description", settings.description, "One line on what the world is");
  pack.Flag("--strict", settings.strict,
            "Refuse (exit status 1) a world that check finds errors in");
  pack.Flag("--stored", settings.stored,
            "Store every file as it is, deflating none: a larger file that a web page reads in "
            "one pass with nothing to unpack (the page's own world is packed so)");

  // Added to restamp after pack was set up; the handle still refers to the earlier command, so
  // only the order of the code is affected.
  restamp
      .Add("--sources", settings.sources,
           "Take the order from the manifest of these world sources instead of tile.lst")
      .TypeName("SRC");
  // Cannot be combined with --sources. The parser is not told so here; RunRestamp refuses the pair
  // before any file is touched.
  restamp.Flag("--accept", settings.accept,
               "Change no time: keep the order the game gives the tiles now as the world's tile "
               "order, for tiles moved on purpose");
}

}  // namespace wander::tools

// The subcommands "tiled export" and "tiled import" of wander-tools.
#include <iostream>
#include <map>
#include <set>

#include "cli.hpp"
#include "platform/host/host_streams.hpp"
#include "sources/world_build.hpp"
#include "sources/world_import.hpp"
#include "sources/world_source.hpp"
#include "tiled_project.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

// Warnings first, each once (maps that embed the same tileset repeat its warnings), then errors.
int Report(const Findings& findings) {
  // Remembers the warnings already printed: insert gives true only for a new text. The order of
  // first appearance is kept, which printing from the set itself would lose.
  std::set<std::string> told;
  for (const std::string& warning : findings.warnings) {
    if (told.insert(warning).second) {
      platform::ReportProblem("wander-tools", "warning: " + warning);
    }
  }
  for (const std::string& error : findings.errors) {
    platform::ReportProblem("wander-tools", "error: " + error);
  }
  // Warnings alone leave the status at 0, so a command that only warned counts as done.
  return findings.Ok() ? 0 : Failed;
}

// Both kinds of input end as a game folder in location, which ExportTiled then reads. Only world
// sources can fill over, so a world exported straight from a game folder gets no such properties.
int RunExport(const Settings& settings) {
  // Declared outside the branch because location may point into it, and ExportTiled reads from
  // there at the end.
  ScratchFolder scratch;
  std::optional<WorldLocation> location;
  std::map<std::string, std::string> over;
  if (!settings.sources.empty()) {
    // Sources are built first, as "build" builds them, into a folder of the export's own.
    BuildRequest request;
    request.sources = settings.sources;
    request.output = WorldLocation::GameFolder(scratch.Path());
    BuildReport built = BuildWorld(request);
    Findings findings;
    findings.warnings = built.warnings;
    findings.errors = built.errors;
    // A failed build ends the command before the project folder is touched.
    if (!findings.Ok()) {
      return Report(findings);
    }
    location = request.output;
    // The built game folder does not record which picture stands over which, so the sources are
    // read a second time for their pictures' over names.
    platform::Result<WorldSource> source = ReadWorldSource(settings.sources);
    if (!source) {
      platform::ReportProblem("wander-tools", "error: " + source.error());
      return Failed;
    }
    for (const auto& [name, picture] : source->pictures) {
      // An empty over means the picture stands on nothing. Leaving it out matters because the
      // tileset writer adds the property for every name it finds in the map.
      if (!picture.over.empty()) {
        over[name] = picture.over;
      }
    }
  } else {
    location = Locate(settings);
    // No usable location is treated as a problem with the options, which has a status of its own,
    // apart from Failed for a world that could not be exported.
    if (!location) {
      return OptionProblem;
    }
  }
  Findings findings = ExportTiled(*location, settings.output, over);
  int status = Report(findings);
  // The success line goes out only after a clean report, so it never follows an error.
  if (status == 0) {
    std::cout << "wrote the Tiled project " << settings.output << ": open "
              << (fs::path(settings.output) / ProjectFileName).string()
              << " in Tiled, then the world " << WorldFileName << "\n";
  }
  return status;
}

// Writes either a game folder, which ImportTiled builds directly, or world sources, which take a
// detour through a scratch game folder. Each step runs only if the one before succeeded.
int RunImport(const Settings& settings) {
  std::error_code status;
  // The error code form answers false for a path that cannot be examined instead of throwing, so
  // that case gets the same message.
  if (!fs::is_directory(settings.input, status)) {
    platform::ReportProblem("wander-tools", "the Tiled project \"" + settings.input +
                                                "\" does not exist or is no folder");
    return OptionProblem;
  }
  // Each comparison counts as 0 or 1, so the sum is the number of targets named. Naming none gives
  // 0 and naming both -o and --drive-c gives 2; both are refused, as the branches below rely on
  // exactly one.
  int targets = !settings.output.empty() + !settings.driveC.empty() + !settings.gameDir.empty();
  if (targets != 1) {
    platform::ReportProblem("wander-tools",
                            "name where to write the world: -o SRC (world sources), --drive-c DIR "
                            "or --game-dir DIR");
    return OptionProblem;
  }
  if (settings.output.empty()) {
    // With one target named and no -o, an empty gameDir means that driveC is the one set.
    WorldLocation output = settings.gameDir.empty() ? WorldLocation(settings.driveC)
                                                    : WorldLocation::GameFolder(settings.gameDir);
    int result = Report(ImportTiled(settings.input, output));
    if (result == 0) {
      std::cout << "built " << output.GameFolderPath().string() << " from the Tiled project "
                << settings.input << "\n";
    }
    return result;
  }
  // World sources: the game folder the project builds, then imported as "import" does; the
  // build has just listed the tiles, so its tile.lst gives their order.
  ScratchFolder scratch;
  // The build goes into the scratch folder, so a project that fails it leaves the sources folder
  // as it was.
  WorldLocation built = WorldLocation::GameFolder(scratch.Path());
  int result = Report(ImportTiled(settings.input, built));
  if (result != 0) {
    return result;
  }
  // TileOrder::TileList keeps the tile numbers of the project: the tileset order became the
  // build's tile order, and the sources take it over from there.
  ImportReport report = ImportWorld(built, settings.output, TileOrder::TileList);
  for (const std::string& note : report.notes) {
    platform::ReportProblem("wander-tools", "note: " + note);
  }
  if (!report.error.empty()) {
    platform::ReportProblem("wander-tools", report.error);
    return Failed;
  }
  // The game folder keeps no trace of what stands over what; the project does.
  WorldEntries world;
  std::vector<fs::path> pictures;
  // ImportTiled keeps its entries to itself, so the project is read again for the over names. It
  // was read without errors moments ago, so an error now means that its files have changed.
  if (!ReadTiledProject(settings.input, world, pictures).Ok()) {
    platform::ReportProblem("wander-tools", "the Tiled project changed while it was read");
    return Failed;
  }
  // Has to follow ImportWorld, because it adds to the sources that ImportWorld has just written.
  if (auto restored = RestoreOver(world, settings.output); !restored) {
    platform::ReportProblem("wander-tools", restored.error());
    return Failed;
  }
  std::cout << "wrote the world sources " << settings.output << " from the Tiled project "
            << settings.input << ": " << report.maps << " maps, " << report.tiles << " tiles, "
            << report.portals << " portals\n";
  return 0;
}

}  // namespace

// The handlers hold references to the settings inside line and read them when a command runs, so
// line has to outlive them. Both subcommands fill the same Settings object; each handler looks at
// the fields its own options set.
void AddTiledCommands(CommandLine& line) {
  Settings& settings = line.settings;
  Command tiled = line.AddGroup(
      line.program, "tiled",
      "Draw maps in the map editor Tiled: export a world as a Tiled project (a map file per map "
      "with its portals as objects, one tileset with a picture and a blocking flag per tile) and "
      "import it back.");

  Command exportCommand = line.Add(
      tiled, "export",
      "Write a world as a Tiled project: maps/NAME.tmx per map (20 x 12 cells of 16 x 16, one "
      "CSV tile layer whose tile ids are the game's tile numbers, the portals as 16 x 16 objects "
      "of type portal on the layer \"portals\" with the properties destination and option, in "
      "the order the game scans them), tiles.tsx (a picture per tile in tiles/NAME.png, indexed "
      "with the world's palette, and the property blocking, in tile-number order), the hero's "
      "pictures in sprites/, the palette colors.pal, wander.world (the maps placed beside the "
      "maps their edge portals lead to), wander.tiled-project and objecttypes.xml (the object "
      "type portal). A tile or sprite drawn over another in world sources carries the ground's "
      "name as the property over (a sprite's as the tileset's \"over NAME\"); import to "
      "sources writes it into the manifest again. The world: world sources SRC (built "
      "first, as build does), else the game folder of --drive-c or --game-dir, else the bundled "
      "world.",
      [&] { return RunExport(settings); });
  // SRC is optional: RunExport takes an empty value as the sign to look for a game folder through
  // the options added next.
  exportCommand.Add("SRC", settings.sources, "A folder of world sources").ExistingFolder();
  AddWorldOptions(exportCommand, settings);
  exportCommand.Add("-o,--output", settings.output, "The project folder to write")
      .Required()
      .TypeName("DIR");

  Command importCommand = line.Add(
      tiled, "import",
      "Read a Tiled project as export writes it (maps as .tmx or .tmj/.json, the tileset as .tsx "
      "or .tsj, or embedded in the maps) and build the world from it as build does (the world "
      "walked with the game's own rules first), then write it as world sources (-o SRC) or as "
      "a game folder (--drive-c or --game-dir), every file written whole. Portals are "
      "taken in the order their objects stand in their layer. Refused, each with its file and "
      "object or cell: a cell with no tile or a tile the tileset lacks, a flipped or rotated "
      "tile, a portal without a destination, an object not on a cell, a map of another size or "
      "tile size, a second tile layer or tileset. Properties, objects and layers that mean "
      "nothing to the game are left out with a warning that names them.",
      [&] { return RunImport(settings); });
  // Unlike SRC above, the folder is not checked by the parser; RunImport does that itself and
  // answers with its own message.
  importCommand.Add("DIR", settings.input, "The Tiled project folder").Required();
  // None of the three targets is marked as required, since any one of them will do. RunImport
  // counts them and refuses none or several.
  importCommand
      .Add("-o,--output", settings.output,
           "The folder of world sources to write (it must not exist or be empty), as "
           "import writes them from a game folder")
      .TypeName("SRC");
  importCommand
      .Add("--drive-c", settings.driveC,
           "The drive C folder to write; the world goes into its gd/wander")
      .TypeName("DIR");
  importCommand
      .Add("--game-dir", settings.gameDir,
           "Write into this game folder itself instead of a drive C")
      .TypeName("DIR");
}

}  // namespace wander::tools::tiled

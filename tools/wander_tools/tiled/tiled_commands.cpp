// The subcommands "tiled export" and "tiled import" of wander-tools.
#include "tiled_commands.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <set>

#include "tiled_project.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

constexpr int Failed = 1;
constexpr int OptionProblem = 2;

struct TiledSettings {
  std::string input;
  std::string output;
  std::string driveC;
};

// Warnings first, each once (maps that embed the same tileset repeat its warnings), then errors.
int Report(const Findings& findings) {
  std::set<std::string> told;
  for (const std::string& warning : findings.warnings) {
    if (told.insert(warning).second) {
      std::cerr << "wander-tools: warning: " << warning << "\n";
    }
  }
  for (const std::string& error : findings.errors) {
    std::cerr << "wander-tools: error: " << error << "\n";
  }
  return findings.Ok() ? 0 : Failed;
}

bool IsFolder(const std::string& path, const char* what) {
  std::error_code status;
  if (fs::is_directory(path, status)) {
    return true;
  }
  std::cerr << "wander-tools: " << what << " \"" << path << "\" does not exist or is no folder\n";
  return false;
}

int RunExport(const TiledSettings& settings) {
  if (!IsFolder(settings.input, "the drive C folder")) {
    return OptionProblem;
  }
  Findings findings = ExportTiled(settings.input, settings.output);
  int status = Report(findings);
  if (status == 0) {
    std::cout << "wrote the Tiled project " << settings.output << ": open "
              << (fs::path(settings.output) / "maps").string() << "/grass.tmx in Tiled\n";
  }
  return status;
}

int RunImport(const TiledSettings& settings) {
  if (!IsFolder(settings.input, "the Tiled project folder")) {
    return OptionProblem;
  }
  Findings findings = ImportTiled(settings.input, settings.driveC);
  int status = Report(findings);
  if (status == 0) {
    std::cout << "wrote the game folder " << (fs::path(settings.driveC) / "gd" / "wander").string()
              << "\n";
  }
  return status;
}

}  // namespace

void AddTiledCommands(CLI::App& app) {
  static TiledSettings settings;
  CLI::App* tiled = app.add_subcommand(
      "tiled",
      "Draw maps in the map editor Tiled: export a world as a Tiled project (a map file per map "
      "with its portals as objects, one tileset with a picture and a blocking flag per tile) and "
      "import it back.");
  tiled->require_subcommand(1);
  tiled->get_formatter()->column_width(30);

  CLI::App* exportCommand = tiled->add_subcommand(
      "export",
      "Write the world as a Tiled project: maps/NAME.tmx per map (20 x 12 cells of 16 x 16, one "
      "CSV tile layer whose tile ids are the game's tile numbers, the portals as 16 x 16 objects "
      "of type portal on the layer \"portals\" with the properties destination and option, in "
      "the order the game scans them), tiles.tsx (a picture per tile in tiles/NAME.png, indexed "
      "with the world's palette, and the property blocking, in tile-number order), the hero's "
      "pictures in sprites/ and the palette colors.pal.");
  exportCommand->get_formatter()->column_width(30);
  exportCommand
      ->add_option("DRIVE_C", settings.input,
                   "Host folder that serves as drive C; the world is its gd/wander")
      ->required();
  exportCommand->add_option("-o,--output", settings.output, "The project folder to write")
      ->required()
      ->type_name("DIR");
  exportCommand->callback([&] { throw CLI::RuntimeError(RunExport(settings)); });

  CLI::App* importCommand = tiled->add_subcommand(
      "import",
      "Read a Tiled project as export writes it (maps as .tmx or .tmj/.json, the tileset as .tsx "
      "or .tsj, or embedded in the maps) and write the game folder. Portals are taken in the "
      "order their objects stand in their layer. Refused, each with its file and object or "
      "cell: a cell with no tile or a tile the tileset lacks, a flipped or rotated tile, a "
      "portal without a destination, an object not on a cell, a map of another size or tile "
      "size, a second tile layer or tileset. Properties, objects and layers that mean nothing "
      "to the game are left out with a warning that names them.");
  importCommand->get_formatter()->column_width(30);
  importCommand->add_option("DIR", settings.input, "The Tiled project folder")->required();
  importCommand
      ->add_option("--drive-c", settings.driveC,
                   "Host folder that serves as drive C: the game folder gd/wander is written "
                   "there (made if missing; its old tiles and maps are replaced)")
      ->required()
      ->type_name("DIR");
  importCommand->callback([&] { throw CLI::RuntimeError(RunImport(settings)); });
}

}  // namespace wander::tools::tiled

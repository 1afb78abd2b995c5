// The command line of wander-tools.
#include "cli.hpp"
#include "cli_shared.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/default_drive.hpp"
#include "app/whole_file.hpp"
#include "check/check.hpp"
#include "pictures/converters.hpp"
#include "pictures/render.hpp"
#include "pictures/world_graph.hpp"
#include "platform/host/host_streams.hpp"
#include "tool_session.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* Description =
    "wander-tools: tools for the makers of Wander worlds. They read a game folder exactly as the "
    "game does, with the game's own code; only build, new, import, restamp, tiled and the "
    "converters write, and only where they are told to.\n"
    "The world is the folder GD\\WANDER of drive C, a host folder chosen with --drive-c, or the "
    "game folder itself named with --game-dir (by default the bundled world). Start with "
    "\"wander-tools new myworld\", then \"wander-tools build myworld -o mydrive\".";

int RunCheck(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  CheckResult result = CheckWorld(*location, settings.sources);
  if (settings.json) {
    std::cout << ToJson(result).dump(2) << "\n";
  } else {
    std::cout << FormatText(result);
  }
  return result.HasErrors() ? Failed : 0;
}

std::optional<HeroPlacement> ParseHero(const std::string& text) {
  HeroPlacement hero;
  std::size_t first = text.find(',');
  std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) {
    return std::nullopt;
  }
  try {
    hero.row = std::stoi(text.substr(0, first));
    hero.col = std::stoi(text.substr(first + 1, second - first - 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string facing = text.substr(second + 1);
  const char* names[] = {"", "up", "right", "down", "left"};
  hero.facing = 0;
  for (int n = 1; n <= 4; ++n) {
    if (facing == names[n] || facing == std::to_string(n)) {
      hero.facing = n;
    }
  }
  if (hero.facing == 0 || hero.row < 0 || hero.row >= world::MapRows || hero.col < 0 ||
      hero.col >= world::MapColumns) {
    return std::nullopt;
  }
  return hero;
}

int RunRender(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  std::optional<HeroPlacement> hero;
  if (!settings.hero.empty()) {
    hero = ParseHero(settings.hero);
    if (!hero) {
      platform::ReportProblem("wander-tools",
                              "--hero wants ROW,COL,FACING: row 0..11, column 0..19, facing up, "
                              "right, down, left or 1..4");
      return OptionProblem;
    }
  }
  platform::VideoMemory screen;
  try {
    screen = RenderMap(*location, settings.map, settings.hour, hero);
  } catch (const runtime::RuntimeError& failure) {
    return GameStops(failure);
  }
  platform::IndexedImage image = platform::ScreenImage(screen);
  if (settings.scale > 1) {
    image = Upscale(image, settings.scale);
  }
  return Finish(platform::WriteIndexedPng(image, settings.output));
}

int RunWorld(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  WorldGraph graph = WalkWorld(*location, settings.hour);
  std::cout << GraphText(graph);
  if (!graph.startFailure.empty()) {
    return Failed;
  }
  if (auto written = WriteRgbPng(WorldPicture(graph), settings.output); !written) {
    return Finish(written);
  }
  if (settings.dot.empty()) {
    return 0;
  }
  return Finish(app::WriteFileWhole(settings.dot, GraphDot(graph)));
}

int RunTiles(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  Warnings warnings;
  platform::Result<RgbImage> sheet = TileSheet(*location, settings.hour, warnings);
  if (!sheet) {
    return Finish(platform::Problem{sheet.error()}, warnings);
  }
  if (settings.scale > 1) {
    *sheet = Upscale(*sheet, settings.scale);
  }
  return Finish(WriteRgbPng(*sheet, settings.output), warnings);
}

// Runs a conversion that needs the world's palette: convert(palette, warnings).
template <typename Convert>
int WithPalette(const Settings& settings, Convert convert) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  Palette palette{};
  try {
    palette = WorldPalette(*location);
  } catch (const runtime::RuntimeError& failure) {
    return GameStops(failure);
  }
  Warnings warnings;
  platform::Result<void> converted = convert(palette, warnings);
  return Finish(converted, warnings);
}

int PaletteFrom(const Settings& settings, bool fromPng) {
  Warnings warnings;
  platform::Result<Palette> palette =
      fromPng ? PaletteFromPng(settings.input, warnings) : PaletteFromGpl(settings.input, warnings);
  if (!palette) {
    return Finish(platform::Problem{palette.error()}, warnings);
  }
  return Finish(WriteColorsPal(*palette, settings.output), warnings);
}

// Each PNG given (a folder gives its PNG files) as a .grh file: one into -o, many into the
// folder -o as NAME.grh each. Every picture is tried; the problem names each that failed.
platform::Result<void> PngsToGrh(const Settings& settings, const Palette& palette,
                                 Warnings& warnings) {
  std::vector<fs::path> pictures;
  for (const std::string& input : settings.inputs) {
    std::error_code status;
    if (!fs::is_directory(input, status)) {
      pictures.emplace_back(input);
      continue;
    }
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(input, status)) {
      std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".png" || extension == ".PNG")) {
        found.push_back(entry.path());
      }
    }
    std::ranges::sort(found);
    pictures.insert(pictures.end(), found.begin(), found.end());
  }
  std::error_code status;
  bool intoFolder = pictures.size() != 1 || fs::is_directory(settings.inputs.front(), status) ||
                    fs::is_directory(settings.output, status);
  if (!intoFolder) {
    return PngToGrh(pictures.front(), settings.output, palette, warnings);
  }
  fs::create_directories(settings.output, status);
  std::string failures;
  for (const fs::path& picture : pictures) {
    std::string stem = picture.stem().string();
    std::ranges::transform(stem, stem.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto one = PngToGrh(picture, fs::path(settings.output) / (stem + ".grh"), palette, warnings);
    if (!one) {
      failures += (failures.empty() ? "" : "; ") + one.error();
    }
  }
  if (!failures.empty()) {
    return platform::Problem{failures};
  }
  return {};
}

}  // namespace

std::optional<WorldLocation> Locate(const Settings& settings) {
  std::error_code status;
  if (!settings.gameDir.empty()) {
    if (!fs::is_directory(settings.gameDir, status)) {
      platform::ReportProblem("wander-tools", "the game folder \"" + settings.gameDir +
                                                  "\" does not exist or is no folder");
      return std::nullopt;
    }
    return WorldLocation::GameFolder(settings.gameDir);
  }
  if (!settings.driveC.empty()) {
    if (!fs::is_directory(settings.driveC, status)) {
      platform::ReportProblem("wander-tools", "the drive C folder \"" + settings.driveC +
                                                  "\" does not exist or is no folder");
      return std::nullopt;
    }
    return WorldLocation(settings.driveC);
  }
  fs::path program = fs::read_symlink("/proc/self/exe", status);
  auto bundled = app::DefaultDriveC(program);
  if (!bundled) {
    platform::ReportProblem("wander-tools", bundled.error());
    return std::nullopt;
  }
  return WorldLocation(*bundled);
}

void AddWorldOptions(CLI::App& command, Settings& settings) {
  CLI::Option* drive =
      command
          .add_option("--drive-c", settings.driveC,
                      "Host folder that serves as drive C; the world is its gd/wander (by "
                      "default the bundled world)")
          ->type_name("DIR");
  command
      .add_option("--game-dir", settings.gameDir,
                  "The game folder itself (what the game calls C:\\GD\\WANDER), instead of "
                  "--drive-c")
      ->type_name("DIR")
      ->excludes(drive);
}

void Warn(const Warnings& warnings) {
  for (const std::string& warning : warnings) {
    platform::ReportProblem("wander-tools", "warning: " + warning);
  }
}

int Finish(const platform::Result<void>& outcome, const Warnings& warnings) {
  Warn(warnings);
  if (!outcome) {
    platform::ReportProblem("wander-tools", outcome.error());
    return Failed;
  }
  return 0;
}

int GameStops(const runtime::RuntimeError& failure) {
  platform::ReportProblem("wander-tools", "the game stops here: " + ReportLine(failure));
  return Failed;
}

CLI::App* AddCommand(CLI::App& parent, const char* name, const char* help) {
  CLI::App* command = parent.add_subcommand(name, help);
  command->get_formatter()->column_width(30);
  return command;
}

void AddOutput(CLI::App& command, std::string& output, const char* kind) {
  command.add_option("-o,--output", output, std::string("The ") + kind + " to write")
      ->required()
      ->type_name("FILE");
}

void AddHour(CLI::App& command, int& hour) {
  command
      .add_option("--hour", hour,
                  "The hour of the clock, 0..23, whose colours tint attributes 2 and 10 "
                  "(default 12, the day)")
      ->check(CLI::Range(0, 23));
}

int Main(int argc, char** argv, std::initializer_list<CommandAdder> more) {
  CLI::App app{Description, "wander-tools"};
  app.require_subcommand(1);
  app.get_formatter()->column_width(30);

  Settings settings;
  bool& json = settings.json;
  CLI::App* check = AddCommand(
      app, "check",
      "Read the world as the game would and list every problem at its cause: errors (where the "
      "game would stop with a failure report, with that report's message and number, and tile "
      "numbers that moved since the world's last tile.lst, line ends the game misreads) and "
      "warnings (what works but surprises: a landing on a blocking cell, a short boundary.lst, "
      "pictures not 16 x 16, ...). Ends with one line saying what was checked. Exit status 1 "
      "when there are errors.");
  AddWorldOptions(*check, settings);
  check->add_flag("--json", json, "Write the problems as JSON, for editors and CI");
  check
      ->add_option("--sources", settings.sources,
                   "Also compare the tile numbers with the manifest of these world sources")
      ->type_name("SRC");
  check->callback([&] { throw CLI::RuntimeError(RunCheck(settings)); });

  CLI::App* render = AddCommand(
      app, "render",
      "Draw a map as the game draws it, with the palette of colors.pal and the colours of the "
      "hour, as an indexed PNG of the whole 320x200 screen.");
  render->add_option("MAP", settings.map, "The map's name as a portal gives it, as grass")
      ->required();
  AddWorldOptions(*render, settings);
  AddHour(*render, settings.hour);
  render
      ->add_option("--hero", settings.hero,
                   "Draw the hero too: row 0..11, column 0..19, facing up/right/down/left")
      ->type_name("ROW,COL,FACING");
  render->add_option("--scale", settings.scale, "Make each pixel N x N pixels")
      ->type_name("N")
      ->check(CLI::Range(1, 16));
  AddOutput(*render, settings.output, "PNG picture");
  render->callback([&] { throw CLI::RuntimeError(RunRender(settings)); });

  CLI::App* worldCommand = AddCommand(
      app, "world",
      "One picture of every map a walk from grass can reach, maps joined through an edge side "
      "by side, each group of portals an arrow to where the hero lands, labelled with its option "
      "(- for none) where no label lies over another. The graph also goes to standard output as "
      "text, and with --dot in Graphviz form.");
  AddWorldOptions(*worldCommand, settings);
  AddHour(*worldCommand, settings.hour);
  AddOutput(*worldCommand, settings.output, "PNG picture");
  worldCommand->add_option("--dot", settings.dot, "Also write the graph for Graphviz")
      ->type_name("FILE.dot");
  worldCommand->callback([&] { throw CLI::RuntimeError(RunWorld(settings)); });

  CLI::App* tiles = AddCommand(
      app, "tiles",
      "A contact sheet of every tile: its number (as maps use it), its file and, in red, "
      "whether it blocks.");
  AddWorldOptions(*tiles, settings);
  AddHour(*tiles, settings.hour);
  AddOutput(*tiles, settings.output, "PNG picture");
  tiles->add_option("--scale", settings.scale, "Make each pixel N x N pixels")
      ->type_name("N")
      ->check(CLI::Range(1, 16));
  tiles->callback([&] { throw CLI::RuntimeError(RunTiles(settings)); });

  CLI::App* grh =
      AddCommand(app, "grh",
                 "Convert graphic files (.grh) to PNG and back, with the colours of the world's "
                 "colors.pal.");
  grh->require_subcommand(1);
  CLI::App* toPng = AddCommand(
      *grh, "to-png",
      "A .grh file as an indexed PNG with the world's palette (colors.pal as the file has it, "
      "before the hour's colours).");
  toPng->add_option("IN", settings.input, "The .grh file")->required();
  AddOutput(*toPng, settings.output, "PNG picture");
  AddWorldOptions(*toPng, settings);
  toPng->callback([&] {
    throw CLI::RuntimeError(WithPalette(settings, [&](const Palette& palette, Warnings& warnings) {
      return GrhToPng(settings.input, settings.output, palette, warnings);
    }));
  });
  CLI::App* fromPng = AddCommand(
      *grh, "from-png",
      "A PNG as a .grh file: an indexed PNG keeps its indices; a true-colour PNG takes the "
      "nearest colours of the world's palette, with a warning for each colour not in it.");
  fromPng
      ->add_option("IN", settings.inputs,
                   "The PNG pictures, or folders of them; with more than one, or a folder, -o is "
                   "the folder that gets NAME.grh for each NAME.png")
      ->required();
  AddOutput(*fromPng, settings.output, ".grh file (or folder)");
  AddWorldOptions(*fromPng, settings);
  fromPng->callback([&] {
    throw CLI::RuntimeError(WithPalette(settings, [&](const Palette& palette, Warnings& warnings) {
      return PngsToGrh(settings, palette, warnings);
    }));
  });

  CLI::App* palette = AddCommand(
      app, "palette",
      "Convert colors.pal to and from a PNG swatch (16x16 squares, attribute n at row n/16, "
      "column n%16) and a GIMP palette (.gpl).");
  palette->require_subcommand(1);
  CLI::App* swatch = AddCommand(*palette, "to-png", "The world's colors.pal as a PNG swatch");
  AddWorldOptions(*swatch, settings);
  AddOutput(*swatch, settings.output, "PNG swatch");
  swatch->callback([&] {
    throw CLI::RuntimeError(WithPalette(
        settings, [&](const Palette& p, Warnings&) { return PaletteToPng(p, settings.output); }));
  });
  CLI::App* gpl = AddCommand(*palette, "to-gpl", "The world's colors.pal as a GIMP palette");
  AddWorldOptions(*gpl, settings);
  AddOutput(*gpl, settings.output, "GIMP palette");
  gpl->callback([&] {
    throw CLI::RuntimeError(WithPalette(
        settings, [&](const Palette& p, Warnings&) { return PaletteToGpl(p, settings.output); }));
  });
  CLI::App* fromSwatch = AddCommand(
      *palette, "from-png", "A PNG swatch (the centre of each of its 16x16 squares) as colors.pal");
  fromSwatch->add_option("IN", settings.input, "The PNG swatch")->required();
  AddOutput(*fromSwatch, settings.output, "palette file (colors.pal)");
  fromSwatch->callback([&] { throw CLI::RuntimeError(PaletteFrom(settings, true)); });
  CLI::App* fromGpl =
      AddCommand(*palette, "from-gpl", "A GIMP palette (its first 256 colours) as colors.pal");
  fromGpl->add_option("IN", settings.input, "The GIMP palette")->required();
  AddOutput(*fromGpl, settings.output, "palette file (colors.pal)");
  fromGpl->callback([&] { throw CLI::RuntimeError(PaletteFrom(settings, false)); });

  AddMakingCommands(app, settings);
  for (CommandAdder add : more) {
    add(app);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& done) {
    return done.get_exit_code();
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : OptionProblem;
  } catch (const std::exception& failure) {
    // A host problem no subcommand foresaw (a folder that cannot be listed, a full disk): said
    // plainly instead of ending the program abruptly.
    platform::ReportProblem("wander-tools", failure.what());
    return Failed;
  }
  return 0;
}

}  // namespace wander::tools

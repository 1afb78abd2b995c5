// The subcommands of wander-tools that draw and convert pictures: render, world, tiles, grh and
// palette.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/common/target_folder.hpp"
#include "app/common/whole_file.hpp"
#include "cli.hpp"
#include "pictures/converters.hpp"
#include "pictures/render.hpp"
#include "pictures/world_graph.hpp"
#include "platform/host/host_streams.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// Splits the text at its first two commas and takes all that follows the second as the facing, so
// a third comma ends up in the facing and matches no name. "8,3,left" gives row 8, column 3,
// facing 4. Every rejected text gives nullopt, which RunRender turns into the message about the
// option.
std::optional<HeroPlacement> ParseHero(const std::string& text) {
  HeroPlacement hero;
  std::size_t first = text.find(',');
  // With no first comma the second is npos too, so the one test below covers both a missing first
  // and a missing second comma.
  std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) {
    return std::nullopt;
  }
  // std::stoi throws for a text with no number and for a number too large for int; both exceptions
  // derive from std::exception and count as a bad option here.
  try {
    hero.row = std::stoi(text.substr(0, first));
    hero.col = std::stoi(text.substr(first + 1, second - first - 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string facing = text.substr(second + 1);
  // The index of a name is its facing number, so "left" and "4" both give 4. Entry 0 only fills
  // the place of the unused number, and the loop starts at 1 so that an empty facing does not
  // match it.
  const char* names[] = {"", "up", "right", "down", "left"};
  // A new HeroPlacement already faces 1, so the facing is cleared first; 0 after the loop then
  // means that nothing matched.
  hero.facing = 0;
  for (int n = 1; n <= 4; ++n) {
    if (facing == names[n] || facing == std::to_string(n)) {
      hero.facing = n;
    }
  }
  // RenderMap multiplies row and column by the tile size without checking them, so the limits of
  // the grid are enforced here.
  if (hero.facing == 0 || hero.row < 0 || hero.row >= world::MapRows || hero.col < 0 ||
      hero.col >= world::MapColumns) {
    return std::nullopt;
  }
  return hero;
}

// The output is written as the last step, so a bad option or a game error on the way leaves a file
// already at that path as it was.
int RunRender(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  std::optional<HeroPlacement> hero;
  // An empty setting means that no hero was asked for, and the optional stays empty so that
  // RenderMap draws the map alone.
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
    // RenderMap reports trouble by throwing, unlike the Result values used elsewhere here, so the
    // game's error is caught at this call and becomes the exit code.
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

// Prints the graph before it looks for trouble, so a start-up failure is seen as GraphText's
// message. After that come the picture and, when asked for, the Graphviz file.
int RunWorld(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  WorldGraph graph = WalkWorld(*location, settings.hour);
  std::cout << GraphText(graph);
  // Only a failure at start-up ends the command. A map that fails to load stays in the graph with
  // its failure, and the picture shows it.
  if (!graph.startFailure.empty()) {
    return Failed;
  }
  // The Graphviz file is tried only once the picture is written, so a failed picture gives its own
  // problem and no .dot file.
  if (auto written = WriteRgbPng(WorldPicture(graph), settings.output); !written) {
    return Finish(written);
  }
  if (settings.dot.empty()) {
    return 0;
  }
  return Finish(app::WriteFileWhole(settings.dot, GraphDot(graph)));
}

// The warnings gathered while the sheet is made go to Finish on both paths, so they are passed on
// even when the sheet itself fails.
int RunTiles(const Settings& settings) {
  auto location = Locate(settings);
  if (!location) {
    return OptionProblem;
  }
  Warnings warnings;
  platform::Result<RgbImage> sheet = TileSheet(*location, settings.hour, warnings);
  if (!sheet) {
    // The problem is taken out of the Result that would hold a picture and wrapped anew, as Finish
    // is given a result without a value.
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
    // Only the loading of the palette is inside the try. The conversion runs after it, so a
    // RuntimeError thrown by convert would pass through this function uncaught.
    palette = WorldPalette(*location);
  } catch (const runtime::RuntimeError& failure) {
    return GameStops(failure);
  }
  Warnings warnings;
  platform::Result<void> converted = convert(palette, warnings);
  return Finish(converted, warnings);
}

// Takes the colours from the input file alone and never locates a world, which is why the two
// commands that use it get no world options.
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
  // Files and folders are flattened into one list in the order of the command line, and the choice
  // between one output file and a folder is made from that list.
  std::vector<fs::path> pictures;
  for (const std::string& input : settings.inputs) {
    std::error_code status;
    // With an error code given, is_directory answers false for a missing path instead of throwing.
    // Such a path is kept as a picture, and its conversion gives the problem.
    if (!fs::is_directory(input, status)) {
      pictures.emplace_back(input);
      continue;
    }
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(input, status)) {
      std::string extension = entry.path().extension().string();
      // Only these two spellings of the extension count, and folders inside the folder are not
      // entered.
      if (entry.is_regular_file() && (extension == ".png" || extension == ".PNG")) {
        found.push_back(entry.path());
      }
    }
    // A directory is listed in no fixed order; sorting makes the order of conversions, and so of
    // warnings and failures, the same on each run.
    std::ranges::sort(found);
    pictures.insert(pictures.end(), found.begin(), found.end());
  }
  std::error_code status;
  // A folder given first means folder output even if it holds a single PNG. An empty list counts
  // as folder output too, so pictures.front() below is reached only with exactly one picture. The
  // same size test comes first in the condition, so inputs.front() is read only when there is an
  // input.
  bool intoFolder = pictures.size() != 1 || fs::is_directory(settings.inputs.front(), status) ||
                    fs::is_directory(settings.output, status);
  if (!intoFolder) {
    return PngToGrh(pictures.front(), settings.output, palette, warnings);
  }
  // Into a folder through its descriptor: a link planted at a picture's name is replaced.
  platform::Result<app::TargetFolder> folder = app::TargetFolder::Open(settings.output);
  if (!folder) {
    return platform::Problem{folder.error()};
  }
  std::string failures;
  for (const fs::path& picture : pictures) {
    std::string stem = picture.stem().string();
    // Output names are in lower case, so GRASS.PNG becomes grass.grh. The parameter is an unsigned
    // char because std::tolower is undefined for negative values, which a plain char can hold.
    std::ranges::transform(stem, stem.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    platform::Result<std::string> grh = PngToGrhBytes(picture, palette, warnings);
    // A failed conversion and a failed write end up in the same result, so the test below handles
    // both, and nothing is written for a picture that did not convert.
    platform::Result<void> one = grh ? folder->Write(stem + ".grh", *grh)
                                     : platform::Result<void>(platform::Problem{grh.error()});
    if (!one) {
      // The loop goes on after a failure. The messages are joined with "; " and returned as one
      // problem at the end, while the pictures that worked stay written.
      failures += (failures.empty() ? "" : "; ") + one.error();
    }
  }
  if (!failures.empty()) {
    return platform::Problem{failures};
  }
  return {};
}

}  // namespace

// Every command stores its values in the one Settings of the command line. The actions hold a
// reference to it and read it only when they run, so the line must outlive them, and commands that
// bind the same field, such as output, share it.
void AddPictureCommands(CommandLine& line) {
  Settings& settings = line.settings;
  Command render = line.Add(
      line.program, "render",
      "Draw a map as the game draws it, with the palette of colors.pal and the colours of the "
      "hour, as an indexed PNG of the whole 320x200 screen.",
      [&] { return RunRender(settings); });
  render.Add("MAP", settings.map, "The map's name as a portal gives it, as grass").Required();
  AddWorldOptions(render, settings);
  AddHour(render, settings.hour);
  render
      .Add("--hero", settings.hero,
           "Draw the hero too: row 0..11, column 0..19, facing up/right/down/left")
      .TypeName("ROW,COL,FACING");
  // The size grows with the square of N: at 16 the 320x200 screen becomes 5120x3200 pixels.
  render.Add("--scale", settings.scale, "Make each pixel N x N pixels").TypeName("N").Range(1, 16);
  AddOutput(render, settings.output, "PNG picture");

  Command world = line.Add(
      line.program, "world",
      "One picture of every map a walk from grass can reach, maps joined through an edge side "
      "by side, each group of portals an arrow to where the hero lands, labelled with its option "
      "(- for none) where no label lies over another. The graph also goes to standard output as "
      "text, and with --dot in Graphviz form.",
      [&] { return RunWorld(settings); });
  AddWorldOptions(world, settings);
  AddHour(world, settings.hour);
  AddOutput(world, settings.output, "PNG picture");
  world.Add("--dot", settings.dot, "Also write the graph for Graphviz").TypeName("FILE.dot");

  Command tiles =
      line.Add(line.program, "tiles",
               "A contact sheet of every tile: its number (as maps use it), its file and, in red, "
               "whether it blocks.",
               [&] { return RunTiles(settings); });
  AddWorldOptions(tiles, settings);
  AddHour(tiles, settings.hour);
  AddOutput(tiles, settings.output, "PNG picture");
  tiles.Add("--scale", settings.scale, "Make each pixel N x N pixels").TypeName("N").Range(1, 16);

  Command grh =
      line.AddGroup(line.program, "grh",
                    "Convert graphic files (.grh) to PNG and back, with the colours of the "
                    "world's colors.pal.");
  Command toPng = line.Add(
      grh, "to-png",
      "A .grh file as an indexed PNG with the world's palette (colors.pal as the file has it, "
      "before the hour's colours).",
      [&] {
        return WithPalette(settings, [&](const Palette& palette, Warnings& warnings) {
          return GrhToPng(settings.input, settings.output, palette, warnings);
        });
      });
  // This command binds the single input, while from-png below binds the list inputs; each action
  // must read the field that its own command fills.
  toPng.Add("IN", settings.input, "The .grh file").Required();
  AddOutput(toPng, settings.output, "PNG picture");
  AddWorldOptions(toPng, settings);
  Command fromPng = line.Add(
      grh, "from-png",
      "A PNG as a .grh file: an indexed PNG keeps its indices; a true-colour PNG takes the "
      "nearest colours of the world's palette, with a warning for each colour not in it.",
      [&] {
        return WithPalette(settings, [&](const Palette& palette, Warnings& warnings) {
          return PngsToGrh(settings, palette, warnings);
        });
      });
  fromPng
      .Add("IN", settings.inputs,
           "The PNG pictures, or folders of them; with more than one, or a folder, -o is "
           "the folder that gets NAME.grh for each NAME.png")
      .Required();
  AddOutput(fromPng, settings.output, ".grh file (or folder)");
  AddWorldOptions(fromPng, settings);

  Command palette = line.AddGroup(
      line.program, "palette",
      "Convert colors.pal to and from a PNG swatch (16x16 squares, attribute n at row n/16, "
      "column n%16) and a GIMP palette (.gpl).");
  // Writing a swatch gives no warnings of its own, so the lambda leaves that parameter unnamed; it
  // still has to accept it, since WithPalette passes both.
  Command swatch = line.Add(palette, "to-png", "The world's colors.pal as a PNG swatch", [&] {
    return WithPalette(
        settings, [&](const Palette& p, Warnings&) { return PaletteToPng(p, settings.output); });
  });
  AddWorldOptions(swatch, settings);
  AddOutput(swatch, settings.output, "PNG swatch");
  Command gpl = line.Add(palette, "to-gpl", "The world's colors.pal as a GIMP palette", [&] {
    return WithPalette(
        settings, [&](const Palette& p, Warnings&) { return PaletteToGpl(p, settings.output); });
  });
  AddWorldOptions(gpl, settings);
  AddOutput(gpl, settings.output, "GIMP palette");
  Command fromSwatch = line.Add(
      palette, "from-png", "A PNG swatch (the centre of each of its 16x16 squares) as colors.pal",
      [&] { return PaletteFrom(settings, true); });
  fromSwatch.Add("IN", settings.input, "The PNG swatch").Required();
  AddOutput(fromSwatch, settings.output, "palette file (colors.pal)");
  Command fromGpl =
      line.Add(palette, "from-gpl", "A GIMP palette (its first 256 colours) as colors.pal",
               [&] { return PaletteFrom(settings, false); });
  fromGpl.Add("IN", settings.input, "The GIMP palette").Required();
  AddOutput(fromGpl, settings.output, "palette file (colors.pal)");
}

}  // namespace wander::tools

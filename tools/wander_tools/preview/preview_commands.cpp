// The subcommand "preview" of wander-tools.

#include "cli.hpp"
#include "preview_window.hpp"

namespace wander::tools::preview {

// Registers the subcommand with its help, its action and its arguments on the shared command line.
// The options write into the settings object that belongs to the command line, and the action
// reads the same object when it runs, handing folder, map, hour and scale to the preview window.
// Its result becomes the return value of the action.
void AddPreviewCommands(CommandLine& line) {
  Settings& settings = line.settings;
  Command command = line.Add(
      line.program, "preview",
      "Show a map in a window exactly as the game draws it, and draw it again the moment a "
      "file of the world changes (a map, a tile, colors.pal, portal.dat, boundary.lst, or any "
      "source of world sources, which are built again in memory as build builds them), with "
      "no key pressed and no CPU used while nothing changes. A world that fails shows the "
      "failure instead: the game's message and the problems check finds, with file and line (for "
      "sources, the build's errors); "
      "mend the file and the map comes back. Keys: Right/Left or Page Down/Page Up the next or "
      "previous map, Up/Down the hour, O or Tab an overlay of blocking cells (red) and portals "
      "(yellow, with their destinations; those just off the grid as bars on its edge), P a "
      "play-test (the hero dropped at the start cell, the arrows walking it with the game's own "
      "moves through portals, Esc back to the preview), F11 full screen, Esc or Q to end. The window comes from the game's window module "
      "wander-window.so, loaded by this command alone; exit status 1 when no window opens (no "
      "display, or the module missing, broken or of another build), with the reason in one "
      "line.",
      [&] {
        // Captured by reference, so the command line and its settings must outlive the registered
        // action. The values are read when the action is called, not here, where the arguments
        // have yet to be parsed.
        return RunPreview({.folder = settings.input,
                           .map = settings.map,
                           .hour = settings.hour,
                           .scale = settings.windowScale});
      });
  // The folder is the one argument marked as required, and it must already exist; which of the
  // three kinds it is isn't decided here.
  command
      .Add("DIR", settings.input,
           "World sources (a folder with tiles.manifest, built afresh after every "
           "change), a drive C folder (the world is its gd/wander) or a game folder")
      .Required()
      .ExistingFolder();
  command.Add("MAP", settings.map, "The map to show first (default grass)");
  AddHour(command, settings.hour);
  // Whole multiples from 1 to 16: a scale of 3 asks for a window of 960 x 720.
  command.Add("--scale", settings.windowScale, "Window size as a multiple of 320 x 240")
      .TypeName("N")
      .Range(1, 16);
}

}  // namespace wander::tools::preview

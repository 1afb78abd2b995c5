// The preview window: a map of a world as the game draws it, drawn again whenever a file of the
// world changes; world sources are built afresh first.
#pragma once

#include <filesystem>
#include <string>

namespace wander::tools::preview {

struct PreviewSettings {
  // World sources (a folder with tiles.manifest), a drive C folder (with gd/wander) or a game
  // folder itself (with maps/).
  std::filesystem::path folder;
  std::string map;  // the map to show first; empty: grass, else the first map
  int hour = 12;    // 0..23
  int scale = 0;    // window size factor; 0 fits the desktop
};

// Runs the preview until its window is closed or Esc is pressed; the exit status (0, 1 when no
// window can be opened: no display, or the window module missing, broken or of another build,
// or 2 when the folder is no world, with the reason in one line on standard error). Keys: Right and
// Left (or Page Down and Page Up) step through the maps, Up and Down change the hour, O (or Tab)
// toggles the overlay, P starts the play-test (the arrows walk the hero, Esc leaves it; a change of
// a file of the world ends it), F11 full screen, Esc or Q ends. Each change of what is shown is
// told in one line on standard output.
int RunPreview(const PreviewSettings& settings);

}  // namespace wander::tools::preview

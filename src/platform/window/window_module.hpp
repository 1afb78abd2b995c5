// The window backend as a module of its own, loaded only when a game opens a window: the one
// function it exports and the table of what it offers.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"
#include "platform/result.hpp"
#include "platform/window/screen_viewer.hpp"
#include "platform/window/window_options.hpp"

namespace wander::platform {

struct WindowModule {
  // The build identity of the module (WindowModuleBuild, window_build.hpp), made from the
  // sources that shape this table, so that a program never calls a module of another build.
  // It is the first field in every build, so that any module's can be compared.
  const char* build = "";
  // The window backend on the parts with the options, connected to its display (the window
  // opens when the game enters the graphics mode); the problem is the host's reason when there
  // is no display.
  Result<std::unique_ptr<Platform>> (*makePlatform)(WindowParts parts,
                                                    WindowOptions options) = nullptr;
  // A window of its own titled title, sized by options.scale (0 fits the desktop), for a
  // program that draws the screens itself; the problem is the host's reason when no window
  // opens (no display, ...).
  Result<std::unique_ptr<ScreenViewer>> (*openViewer)(const std::string& title,
                                                      const WindowOptions& options) = nullptr;
};

// The name of the module's one exported function, which returns its table (never null).
constexpr const char* WindowModuleEntryName = "WanderWindowModule";
using WindowModuleEntry = const WindowModule* (*)();

// The file name of the module, beside the program in a build tree and in LIBDIR/wander when
// installed.
constexpr const char* WindowModuleFileName = "wander-window.so";

}  // namespace wander::platform

// The window backend as a module of its own, loaded only when a game opens a window: the one
// function it exports and the table of what it offers.
#pragma once

#include <memory>

#include "platform/platform.hpp"
#include "platform/window/window_options.hpp"

namespace wander::platform {

// Changed whenever the table, WindowParts or WindowOptions change, so that a program never
// calls a module built from other sources.
constexpr int WindowModuleInterface = 1;

struct WindowModule {
  int interfaceVersion = 0;  // WindowModuleInterface of the module's sources
  const char* version = "";  // the version of the build the module comes from
  // The window backend on the parts with the options; nothing needs a display until the game
  // enters the graphics mode.
  std::unique_ptr<Platform> (*makePlatform)(WindowParts parts, WindowOptions options) = nullptr;
};

// The name of the module's one exported function, which returns its table (never null).
constexpr const char* WindowModuleEntryName = "WanderWindowModule";
using WindowModuleEntry = const WindowModule* (*)();

// The file name of the module, beside the program in a build tree and in LIBDIR/wander when
// installed.
constexpr const char* WindowModuleFileName = "wander-window.so";

}  // namespace wander::platform

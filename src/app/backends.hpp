// The window backend, made for the program.
#pragma once

#include <memory>

#include "platform/platform.hpp"
#include "platform/result.hpp"
#include "platform/window/window_options.hpp"

namespace wander::app {

// The window backend on the parts with the options, handed to it as they are. It comes
// from the window module, which is loaded here, the first time a backend is made: the file
// "wander-window.so" beside the program (a build tree) or in LIBDIR/wander of the folder above
// the program's (installed). The problem, "cannot open a window: ...", when the module is not
// there or cannot be loaded.
platform::Result<std::unique_ptr<platform::Platform>> MakeWindowPlatform(
    platform::WindowParts parts, const platform::WindowOptions& options);

}  // namespace wander::app

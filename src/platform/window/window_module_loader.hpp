// Finds and loads the window module, for every program that opens a window.
#pragma once

#include "platform/result.hpp"
#include "platform/window/window_module.hpp"

namespace wander::platform {

// The window module, loaded on the first call and kept loaded to the end of the process (what
// it makes runs its code until then): WindowModuleFileName beside the program (a build tree),
// else in LIBDIR/wander below the folder above the program's (installed). The problem is why
// there is none, in words that follow "cannot open a window: ": missing (with the places looked
// in), not loadable (the loader's reason), no window module, or one of another build.
Result<const WindowModule*> LoadWindowModule();

}  // namespace wander::platform

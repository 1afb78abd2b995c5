// The window module's screen viewer: a window of the game's video, sleeping on its events.
#pragma once

#include <memory>
#include <string>

#include "platform/result.hpp"
#include "platform/window/screen_viewer.hpp"
#include "platform/window/window_options.hpp"

namespace wander::platform::sdl {

// Initialises the window library's video and opens the viewer's window; the problem is the
// reason no window opens, in the words of the no-display message.
Result<std::unique_ptr<ScreenViewer>> OpenSdlViewer(const std::string& title,
                                                    const WindowOptions& options);

}  // namespace wander::platform::sdl

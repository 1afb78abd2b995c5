// Faults of the X window system turned into ends of the run: the game's window destroyed from
// outside, and the display going away, instead of the X library ending the process.
#pragma once

#include <functional>

#include "platform/window/window_options.hpp"

namespace wander::platform::sdl {

// Installs handlers into the X library the window library has loaded, if it runs on X: an error
// about a window or drawable (the window destroyed from outside) asks the game to end as the
// close button does, by a quit event; other errors are told on standard error and the run goes
// on. When the connection to the display is lost, displayLost is called; it must not return (if
// it does, or none is given, the process ends with DisplayLostStatus). Calling it again replaces
// displayLost.
void CatchX11Faults(std::function<void()> displayLost);

// Whether an error told that the game's window was destroyed from outside. The window library
// must then not be shut down: it would put the X library's own handler back, which ends the
// process on the errors still to come for that window.
bool X11WindowDestroyed();

}  // namespace wander::platform::sdl

// What the window library does not tell about an X display.
#pragma once

struct SDL_Window;

namespace wander::platform::sdl {

// Whether a window manager runs on the display of the window: true on displays other than X,
// where the window library handles full screen itself. Without one, nobody honours a request
// for full screen and the window must be made to cover the screen by hand.
bool WindowManagerRunning(SDL_Window* window);

}  // namespace wander::platform::sdl

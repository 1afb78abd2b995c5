// The window's notices drawn over the picture, in the console's own letters.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace wander::app {

// Draws the lines at the foot of the picture, each on a band of the darkest colour of the
// palette in its brightest one, clipped to the screen's width. The picture is a copy of what
// the game shows: the game's screen itself is never drawn on.
void DrawNotices(platform::VideoMemory& picture, const std::vector<std::string>& lines);

}  // namespace wander::app

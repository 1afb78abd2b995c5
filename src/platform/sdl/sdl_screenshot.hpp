// Screenshots of the game's picture from the window: indexed PNG files that never overwrite.
#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace wander::platform::sdl {

// The local time now as YYYYMMDD-HHMMSS, the stamp in a screenshot's name.
std::string ScreenshotStamp();

// Writes the 320 x 200 picture of memory as an indexed PNG into folder, named
// wander-<stamp>.png, or wander-<stamp>-2.png, -3 and so on when that name is taken; an existing
// file is never overwritten. Gives the file written, or the problem.
Result<std::filesystem::path> WriteScreenshot(const VideoMemory& memory,
                                              const std::filesystem::path& folder,
                                              const std::string& stamp);

// Writes the picture as the window shows it (width x height pixels of 8-bit RGB) beside the
// screenshot screenFile, named as it is with "-shown" added; never overwrites. Gives the file
// written, or the problem.
Result<std::filesystem::path> WriteShownScreenshot(int width, int height,
                                                   const std::vector<std::uint8_t>& rgb,
                                                   const std::filesystem::path& screenFile);

}  // namespace wander::platform::sdl

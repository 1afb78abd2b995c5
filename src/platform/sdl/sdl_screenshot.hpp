// Screenshots of the game's picture from the window: indexed PNG files that never overwrite.
#pragma once

#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace wander::platform::sdl {

// The local time now as YYYYMMDD-HHMMSS, the stamp in a screenshot's name.
std::string ScreenshotStamp();

// Writes the 320 x 200 picture of memory as an indexed PNG into folder, named
// wander-<stamp>.png, or wander-<stamp>-2.png, -3 and so on when that name is taken; an existing
// file is never overwritten. Returns the file written, or nullopt with error set to the reason.
std::optional<std::filesystem::path> WriteScreenshot(const VideoMemory& memory,
                                                     const std::filesystem::path& folder,
                                                     const std::string& stamp, std::string& error);

// Writes the picture as the window shows it (width x height pixels of 8-bit RGB) beside the
// screenshot screenFile, named as it is with "-shown" added; never overwrites. Returns the
// file written, or nullopt with error set to the reason.
std::optional<std::filesystem::path> WriteShownScreenshot(int width, int height,
                                                          const std::vector<std::uint8_t>& rgb,
                                                          const std::filesystem::path& screenFile,
                                                          std::string& error);

}  // namespace wander::platform::sdl

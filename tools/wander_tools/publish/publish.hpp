// A world published on the web: the page, the program for the browser and the world file, as a
// static site or as one HTML file that plays when opened from disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace wander::tools {

// The folder of the page's files (index.html, its scripts and style, wander.js, wander.wasm):
// page when given; else the installed page (share/wander/web beside the program's bin folder);
// else the web build's site of the source tree. The problem says where it looked.
platform::Result<std::filesystem::path> FindPage(const std::filesystem::path& page,
                                                 const std::filesystem::path& programFile);

// Writes the site into folder: every file of the page but its own world, and world (the bytes
// of a world file) as the world.zip the page plays when no other is asked for. Each file is
// written whole. The problem names the file.
platform::Result<void> WriteSite(const std::filesystem::path& page, std::string_view world,
                                 const std::filesystem::path& folder);

// The page as one HTML text: its style and scripts inline, the program and the world inside it
// as base64, so that it plays opened from disk with no server.
platform::Result<std::string> SingleFilePage(const std::filesystem::path& page,
                                             std::string_view world);

}  // namespace wander::tools

// True-colour PNG pictures, for the screenshot of the picture as the window shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wander::platform {

// Writes width x height pixels of 8-bit red, green and blue (rows top first, no padding) as an
// RGB PNG into file, which is created or emptied. On failure returns false and sets error.
bool WriteRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb,
                 const std::filesystem::path& file, std::string& error);

}  // namespace wander::platform

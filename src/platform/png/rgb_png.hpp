// True-colour PNG pictures, for the screenshot of the picture as the window shows it (made by
// the same libpng writer as the indexed ones, in png_image.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace wander::platform {

// The bytes of an RGB PNG of width x height pixels of 8-bit red, green and blue (rows top
// first, no padding), or the problem when rgb does not hold such a picture.
Result<std::string> EncodeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace wander::platform

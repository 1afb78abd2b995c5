// Indexed PNG pictures made without a compression library, for the builds that have none.
#pragma once

#include <string>

#include "platform/png/png_image.hpp"

namespace wander::platform::web {

// The bytes of an indexed PNG (colour type 3, bit depth 8, a PLTE of every palette entry), with
// the picture data in stored deflate blocks: a screen is some 65 kB, which every PNG reader
// takes. The image must be whole: width x height pixels and 256 palette entries. The web
// build's EncodeIndexedPng (png_image.hpp) checks that and calls this.
std::string EncodePng(const IndexedImage& image);

}  // namespace wander::platform::web

// Builds the bytes of a ".grh" memory-image file inline, for tests that need picture files.
#pragma once

#include <string>
#include <string_view>

#include "graphics/graphic_format.hpp"

namespace wander::testing {

// The bytes of a graphic file with widthBits, height and the pixel bytes as given. The payload
// length is 4 + pixels.size() unless payloadLengthOverride is 0 or more, in which case that
// value (taken modulo 65,536) is written instead and the bytes stay as given.
inline std::string GrhBytes(int widthBits, int height, std::string_view pixels,
                            int payloadLengthOverride = -1) {
  if (payloadLengthOverride >= 0) {
    return graphics::EncodeGraphicFile(widthBits, height, pixels, payloadLengthOverride);
  }
  return graphics::EncodeGraphicFile(widthBits, height, pixels);
}

}  // namespace wander::testing

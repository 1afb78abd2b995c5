// Graphic files (".grh" memory images) and drawing them on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/screen.hpp"
#include "runtime/machine.hpp"
#include "runtime/text.hpp"

namespace wander::graphics {

// The picture buffer a draw loads into: 15,099 four-byte elements, all zero where the file
// supplies no bytes.
constexpr std::size_t PictureBufferSize = 60396;

// Reads the payload of the memory-image file into destination (payloadLength bytes after the
// 7-byte header). Name rules and open failures as for text files; a short file fails with "Bad
// file mode".
void LoadMemoryImage(runtime::Machine& machine, const runtime::Text& name,
                     std::span<std::uint8_t> destination);

// Draws the graphic file name with its top-left pixel at (x, y). A name with no "." gets ".grh",
// written back into the caller's variable.
void DrawGraphic(runtime::Machine& machine, Screen& screen, runtime::Single x, runtime::Single y,
                 runtime::Text& name);

}  // namespace wander::graphics

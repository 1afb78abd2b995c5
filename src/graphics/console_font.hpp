// The 8 x 8 font the screen console draws its text with.
#pragma once

#include <array>
#include <cstdint>

namespace wander::graphics {

constexpr int GlyphSize = 8;

// One character cell: eight rows, top first; in each row bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, GlyphSize>;

// The glyph of a byte: a drawn character for the printable codes 32..126, a small hollow box
// for every other byte.
const Glyph& GlyphOf(std::uint8_t code);

}  // namespace wander::graphics

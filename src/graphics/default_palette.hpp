// The colours the DAC holds straight after the graphics mode is set.
#pragma once

#include <array>
#include <cstdint>

namespace wander::graphics {

// The standard default palette of the 320 x 200, 256-colour mode: red, green and blue of each of
// the 256 registers in turn, 6-bit components (0..63).
extern const std::array<std::uint8_t, 256 * 3> DefaultPalette;

}  // namespace wander::graphics

// The palette file "colors.pal": 256 entries of four numbers, straight into the DAC.
#pragma once

#include "graphics/screen.hpp"
#include "runtime/machine.hpp"

namespace wander::graphics {

// The channel LoadPalette reads "colors.pal" on.
constexpr int PaletteChannel = 1;
// The numbers LoadPalette reads: 256 entries of four.
constexpr int PaletteEntries = 256;
constexpr int PaletteNumbers = PaletteEntries * 4;

// Reads 1,024 numbers from "colors.pal" on channel 1 and writes red, green and blue of each
// entry to the DAC data port once all four numbers of the entry are read.
void LoadPalette(runtime::Machine& machine, Screen& screen);

}  // namespace wander::graphics

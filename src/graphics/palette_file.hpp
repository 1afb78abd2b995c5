// The palette file "colors.pal": 256 entries of four numbers, straight into the DAC.
#pragma once

#include "graphics/screen.hpp"
#include "runtime/machine.hpp"

namespace wander::graphics {

// Reads 1,024 numbers from "colors.pal" on channel 1 and writes red, green and blue of each
// entry to the DAC data port once all four numbers of the entry are read.
void LoadPalette(runtime::Machine& machine, Screen& screen);

}  // namespace wander::graphics

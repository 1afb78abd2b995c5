// Loading "colors.pal" into the DAC through its data port.
#include "graphics/palette_file.hpp"

#include <array>

#include "runtime/errors.hpp"
#include "runtime/numbers.hpp"

namespace wander::graphics {

void LoadPalette(runtime::Machine& machine, Screen& screen) {
  runtime::RoutineScope scope(runtime::Routine::LoadPalette);
  machine.channels.OpenForInput("colors.pal", PaletteChannel);
  // No index is written: the mode set leaves the write index at register 0, so the 768 data
  // writes fill registers 0 to 255 in order.
  for (int entry = 0; entry < PaletteEntries; ++entry) {
    // The whole entry is read before any of it is written, so an entry cut short by the end of
    // the file leaves its register as it was.
    machine.channels.ReadNumber(PaletteChannel);  // The first number of an entry is not used.
    std::array<runtime::Single, 3> components{};
    for (runtime::Single& component : components) {
      component = machine.channels.ReadNumber(PaletteChannel);
    }
    for (runtime::Single component : components) {
      std::int16_t value = runtime::RoundToInteger(component);
      screen.WriteDacData(static_cast<std::uint8_t>(value & 0xFF));
    }
  }
  machine.channels.CloseChannel(PaletteChannel);
}

}  // namespace wander::graphics

// Fuzzes LoadPalette on any "colors.pal": every register ends up with a 6-bit colour, and a load
// that fails leaves every register it had not reached as the mode set made it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/default_palette.hpp"
#include "graphics/palette_file.hpp"
#include "graphics/screen.hpp"
#include "runtime/errors.hpp"
#include "support/fuzz_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::runtime::ErrorNumber;
  wander::fuzzing::FuzzMachine fuzz;
  fuzz.drive.AddFile({"COLORS.PAL"}, std::string(reinterpret_cast<const char*>(data), size));
  wander::graphics::Screen screen;
  screen.SetGraphicsMode(fuzz.machine);

  bool failed = false;
  try {
    wander::graphics::LoadPalette(fuzz.machine, screen);
  } catch (const wander::runtime::RuntimeError& error) {
    failed = true;
    ErrorNumber number = error.Number();
    if (number != ErrorNumber::InputPastEndOfFile && number != ErrorNumber::Overflow &&
        number != ErrorNumber::TypeMismatch && number != ErrorNumber::IllegalFunctionCall) {
      wander::fuzzing::Fault("LoadPalette failed with a number it cannot give");
    }
  }
  const auto& dac = screen.Memory().dacRegisters;
  for (std::uint8_t component : dac) {
    if (component > 63) {
      wander::fuzzing::Fault("a DAC component holds more than 6 bits");
    }
  }
  if (!failed) {
    if (screen.DacWriteIndex() != 0 || screen.DacComponent() != 0) {
      wander::fuzzing::Fault("a whole palette did not leave the write index at register 0");
    }
    // The channel was closed: it opens again.
    fuzz.machine.channels.OpenForInput("colors.pal", 1);
    return 0;
  }
  const auto& defaults = wander::graphics::DefaultPalette;
  // A component that does not round fails between the writes of its entry: what was written so
  // far stays, and nothing after it is touched.
  for (std::size_t slot =
           static_cast<std::size_t>(screen.DacWriteIndex() * 3 + screen.DacComponent());
       slot < dac.size(); ++slot) {
    if (dac[slot] != defaults[slot]) {
      wander::fuzzing::Fault("a failed load changed a register it had not reached");
    }
  }
  return 0;
}

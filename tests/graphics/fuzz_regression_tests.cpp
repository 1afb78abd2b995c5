// Cases the fuzz targets found: inputs whose ends the other tests did not pin down.
#include <gtest/gtest.h>

#include <string>

#include "graphics/default_palette.hpp"
#include "graphics/palette_file.hpp"
#include "graphics/screen.hpp"
#include "support/expect_error.hpp"
#include "support/test_hosts.hpp"

namespace wander::graphics {
namespace {

using testing::ErrorNumberOf;

TEST(PaletteFuzzCases, AComponentThatDoesNotRoundFailsAfterTheComponentsBeforeIt) {
  // Entry 0 is read whole; red and green are rounded and written, then blue overflows 16 bits.
  // Entry 0's red and green are new, its blue and every later register as the mode set left
  // them, and the DAC counter stands at blue.
  const std::string text = "&1,1  ,1,2222222222222231\r\n";
  testing::MemoryMachine run;
  Screen screen;
  screen.SetGraphicsMode(run.machine);
  run.drive.AddFileAt("COLORS.PAL", text);
  EXPECT_EQ(ErrorNumberOf([&] { LoadPalette(run.machine, screen); }), 6);
  run.machine.channels.CloseAll();
  const auto& dac = screen.Memory().dacRegisters;
  EXPECT_EQ(dac[0], 1);
  EXPECT_EQ(dac[1], 1);
  for (std::size_t slot = 2; slot < dac.size(); ++slot) {
    ASSERT_EQ(dac[slot], DefaultPalette[slot]) << "slot " << slot;
  }
  EXPECT_EQ(screen.DacWriteIndex(), 0);
  EXPECT_EQ(screen.DacComponent(), 2);
}

}  // namespace
}  // namespace wander::graphics

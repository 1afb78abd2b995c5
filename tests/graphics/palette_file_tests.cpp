// Tests of the palette file: 1,024 numbers into the DAC, rounded, reduced and cut short.
#include "graphics/palette_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "graphics/default_palette.hpp"
#include "support/expect_error.hpp"
#include "support/test_hosts.hpp"

namespace wander::graphics {
namespace {

using testing::ErrorNumberOf;
using testing::MemoryMachine;

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Entry k as the palette file writes it: "k,red,green,blue" on a line of its own.
std::string Entry(int k, const std::string& red, const std::string& green,
                  const std::string& blue) {
  return std::to_string(k) + "," + red + "," + green + "," + blue + "\r\n";
}

// The colour the tests give register k: every component distinct from the default palette's.
Rgb Colour(int k) {
  return {k % 64, (k + 21) % 64, (k + 42) % 64};
}

std::string FullPalette() {
  std::string text;
  for (int k = 0; k < 256; ++k) {
    Rgb c = Colour(k);
    text += Entry(k, std::to_string(c.red), std::to_string(c.green), std::to_string(c.blue));
  }
  return text;
}

class PaletteFileTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.SetGraphicsMode(run.machine); }

  Rgb RegisterOf(int reg) const {
    const auto& dac = screen.Memory().dacRegisters;
    return {dac[reg * 3], dac[reg * 3 + 1], dac[reg * 3 + 2]};
  }
  static Rgb DefaultOf(int reg) {
    return {DefaultPalette[reg * 3], DefaultPalette[reg * 3 + 1], DefaultPalette[reg * 3 + 2]};
  }

  std::optional<int> Load(const std::string& text) {
    run.drive.AddFileAt("COLORS.PAL", text);
    std::optional<int> error = ErrorNumberOf([&] { LoadPalette(run.machine, screen); });
    // A failure leaves channel 1 open; the failure report closes every channel, and so does this.
    run.machine.channels.CloseAll();
    return error;
  }

  MemoryMachine run;
  Screen screen;
};

TEST_F(PaletteFileTest, EntryKColoursRegisterKAndTheChannelIsClosedAfterwards) {
  const std::string arrangements[] = {
      FullPalette(),
      // The same 1,024 numbers on one line, separated by blanks, then more that are never read.
      [] {
        std::string text;
        for (int k = 0; k < 256; ++k) {
          Rgb c = Colour(k);
          text += "-5.25 " + std::to_string(c.red) + " " + std::to_string(c.green) + "  " +
                  std::to_string(c.blue) + " ";
        }
        return text + "99 99 99 99 x";
      }(),
  };
  for (const std::string& text : arrangements) {
    screen.SetGraphicsMode(run.machine);
    ASSERT_EQ(Load(text), std::nullopt);
    for (int reg = 0; reg < 256; ++reg) {
      ASSERT_EQ(RegisterOf(reg), Colour(reg)) << "register " << reg;
    }
    // The 768 writes leave the write index wrapped round to register 0, and channel 1 is free.
    EXPECT_EQ(screen.DacWriteIndex(), 0);
    EXPECT_EQ(screen.DacComponent(), 0);
    EXPECT_EQ(ErrorNumberOf([&] { run.machine.channels.OpenForInput("colors.pal", 1); }),
              std::nullopt);
    run.machine.channels.CloseChannel(1);
  }
}

TEST_F(PaletteFileTest, ComponentsAreRoundedHalfToEvenAndReducedToSixBits) {
  struct Case {
    const char* written;
    int stored;
  };
  const Case cases[] = {
      {"0", 0},    {"63", 63},   {"31.5", 32}, {"32.5", 32},  {"0.5", 0},    {"1.5", 2},
      {"64", 0},   {"100", 36},  {"-1", 63},   {"255", 63},   {"256", 0},    {"-64", 0},
      {"1e1", 10}, {"&H20", 32}, {"x", 0},     {"32767", 63}, {"-32768", 0},
  };
  for (const Case& c : cases) {
    screen.SetGraphicsMode(run.machine);
    std::string rest = FullPalette();
    rest.erase(0, rest.find('\n') + 1);
    std::string text = Entry(0, c.written, c.written, c.written) + rest;
    ASSERT_EQ(Load(text), std::nullopt) << c.written;
    EXPECT_EQ(RegisterOf(0), (Rgb{c.stored, c.stored, c.stored})) << c.written;
  }
}

TEST_F(PaletteFileTest, AShortFileKeepsTheEntriesWrittenAndFailsAtTheFirstIncompleteOne) {
  struct Case {
    int numbers;     // how many numbers of the full file are kept
    int firstUnset;  // the first register left at its default
  };
  const Case cases[] = {{0, 0}, {3, 0}, {4, 1}, {42, 10}, {1020, 255}, {1023, 255}};
  for (const Case& c : cases) {
    screen.SetGraphicsMode(run.machine);
    // Each entry is one line of four numbers; cutting after n numbers keeps whole lines and
    // then n mod 4 numbers of the next.
    std::string full = FullPalette();
    std::size_t cut = 0;
    for (int n = 0; n < c.numbers; ++n) {
      cut = full.find_first_of(",\r", cut);
      cut += full[cut] == '\r' ? 2 : 1;
    }
    EXPECT_EQ(Load(full.substr(0, cut)), 62) << c.numbers << " numbers";
    for (int reg = 0; reg < 256; ++reg) {
      Rgb expected = reg < c.firstUnset ? Colour(reg) : DefaultOf(reg);
      ASSERT_EQ(RegisterOf(reg), expected) << c.numbers << " numbers, register " << reg;
    }
  }
}

TEST_F(PaletteFileTest, FailuresOfThePaletteFileNameTheLoader) {
  struct Case {
    const char* what;
    std::optional<std::string> text;  // nothing: there is no palette file
    int error;
  };
  const Case cases[] = {
      {"no palette file", std::nullopt, 53},
      {"a component beyond 16 bits", Entry(0, "1", "32768", "1"), 6},
      {"a component far beyond 16 bits", Entry(0, "-1e9", "1", "1"), 6},
      {"too few numbers", Entry(0, "1", "2", "3"), 62},
  };
  for (const Case& c : cases) {
    MemoryMachine fresh;
    Screen freshScreen;
    freshScreen.SetGraphicsMode(fresh.machine);
    if (c.text) {
      fresh.drive.AddFileAt("COLORS.PAL", *c.text);
    }
    try {
      LoadPalette(fresh.machine, freshScreen);
      ADD_FAILURE() << c.what << ": the load did not fail";
    } catch (const runtime::RuntimeError& error) {
      EXPECT_EQ(static_cast<int>(error.Number()), c.error) << c.what;
      EXPECT_EQ(error.FailingRoutine(), runtime::Routine::LoadPalette) << c.what;
    }
  }
}

}  // namespace
}  // namespace wander::graphics

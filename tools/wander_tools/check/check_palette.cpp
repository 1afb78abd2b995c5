// The check of the palette file "colors.pal": 1,024 numbers the game can read, components the
// screen shows as written.
#include "check_context.hpp"
#include "graphics/palette_file.hpp"

namespace wander::tools {

using graphics::PaletteChannel;
using graphics::PaletteNumbers;
using runtime::ErrorNumber;
using runtime::RuntimeError;

// Loads the palette once through the session, then reads the file again number by number to find
// where a problem lies. A failure of the first load is not reported there, because the second pass
// can name the number and colour at fault. Components out of range give warnings and reading goes
// on; the first number that cannot be read gives an error and ends it.
void CheckPalette(CheckContext& context) {
  try {
    context.session.LoadColours();
    // The palette loaded; only values the DAC cuts down remain to be seen.
  } catch (const RuntimeError&) {
    // Closes what the interrupted load left open, so that the second pass can open the file from
    // its start.
    context.session.Machine().channels.CloseAll();
  }
  if (context.brokenLineEnds.contains("COLORS.PAL")) {
    return;
  }
  runtime::InputChannels& channels = context.session.Machine().channels;
  runtime::RoutineScope scope(runtime::Routine::LoadPalette);
  try {
    channels.OpenForInput("colors.pal", PaletteChannel);
  } catch (const RuntimeError& failure) {
    context.sink.Add(
        Severity::Error, "colors.pal", 0,
        "cannot be opened: " + OpenHint(failure.Number()) + "; the game stops at start-up",
        failure);
    return;
  }
  for (int number = 1; number <= PaletteNumbers; ++number) {
    // Four numbers make a colour, counted from 0: number 7 gives (7 - 1) / 4 = 1, so it belongs to
    // colour 1.
    std::string item =
        "number " + std::to_string(number) + " (colour " + std::to_string((number - 1) / 4) + ")";
    runtime::Single value = 0;
    try {
      value = channels.ReadNumber(PaletteChannel);
      // The first of each four is not range-checked: number 5 is skipped, while 6, 7 and 8 are
      // checked as components.
      if ((number - 1) % 4 != 0) {
        std::int16_t component = runtime::RoundToInteger(value);
        if (component < 0 || component > 63) {
          // For example, 70 is reported as showing 6, since 70 & 63 = 6.
          context.sink.Add(Severity::Warning, "colors.pal", 0,
                           "the component " + std::to_string(component) +
                               " lies outside 0..63; the screen keeps its low six bits and shows " +
                               std::to_string(component & 63),
                           std::nullopt, item);
        }
      }
    } catch (const RuntimeError& failure) {
      if (failure.Number() == ErrorNumber::InputPastEndOfFile) {
        context.sink.Add(
            Severity::Error, "colors.pal", 0,
            "holds only " + std::to_string(number - 1) +
                " numbers; 1,024 are needed (256 colours of four numbers: any, red, green, "
                "blue); blanks after the last line end count as a number that is missing",
            failure);
      } else {
        context.sink.Add(Severity::Error, "colors.pal", 0,
                         "the number cannot be read or is too large", failure, item);
      }
      break;
    }
  }
  channels.CloseChannel(PaletteChannel);
}

}  // namespace wander::tools

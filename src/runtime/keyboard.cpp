// The keyboard poll and the time of day.
#include "runtime/keyboard.hpp"

#include <cstdio>

#include "runtime/termination.hpp"

namespace wander::runtime {

namespace {

// Scan codes of extended keys that the poll passes on; every other extended keystroke, scan
// code 0 (Ctrl-Break) among them, is discarded.
bool PassesExtendedKey(std::uint8_t scanCode) {
  int s = scanCode;
  return s == 3 || s == 15 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) ||
         (s >= 44 && s <= 50) || (s >= 59 && s <= 68) || (s >= 71 && s <= 73) || s == 75 ||
         s == 77 || (s >= 79 && s <= 140);
}

}  // namespace

Text PollKey(Machine& machine) {
  if (!machine.standardInputIsConsole) {
    auto byte = machine.platform.ReadStandardInput();
    if (!byte) {
      EndProgram(EndReason::EndOfInput);
    }
    return Text(1, static_cast<char>(*byte));
  }
  for (;;) {
    auto keystroke = machine.platform.TakeKeystroke();
    if (!keystroke) {
      return Text();
    }
    // The extended keyboard services give 224 or 240 for the keys of the separate cursor block.
    std::uint8_t c = keystroke->charCode;
    if (c != 0 && c != 224 && c != 240) {
      return Text(1, static_cast<char>(c));
    }
    if (PassesExtendedKey(keystroke->scanCode)) {
      Text key(2, '\0');
      key[1] = static_cast<char>(keystroke->scanCode);
      return key;
    }
  }
}

void WaitForKeyActivity(Machine& machine) {
  if (!machine.standardInputIsConsole) {
    return;  // The next poll reads standard input, waiting there.
  }
  if (!machine.platform.WaitForKeystroke()) {
    EndProgram(EndReason::EndOfInput);
  }
}

Text ClockText(Machine& machine) {
  platform::TimeOfDay time = machine.platform.LocalTime();
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second;
  if (time.hundredths >= 50) {
    ++second;
  }
  if (second >= 60) {
    second = 0;
    ++minute;
  }
  if (minute >= 60) {
    minute = 0;
    ++hour;  // Not wrapped: the last half second before midnight reads 24:00:00.
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour % 100, minute, second);
  return Text(text);
}

}  // namespace wander::runtime

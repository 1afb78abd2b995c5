// The keyboard poll and the time of day.
#pragma once

#include "runtime/machine.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

// The key text of the next keystroke, or the empty text when none is waiting; never waits.
// With standard input redirected, the next byte of the input; its end ends the program.
Text PollKey(Machine& machine);

// Blocks, costing no CPU, until PollKey may have a key; ends the program when none will come.
void WaitForKeyActivity(Machine& machine);

// The time of day as "hh:mm:ss", taken to the nearest second (24:00:00 in the last half second).
Text ClockText(Machine& machine);

}  // namespace wander::runtime

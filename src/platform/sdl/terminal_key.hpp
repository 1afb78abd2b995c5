// One key from the terminal, for prompts that come while no window is open.
#pragma once

namespace wander::platform::sdl {

// Discards what was typed on the terminal of standard input, then waits for one key there,
// without echo and without waiting for Enter; the terminal's settings are restored afterwards.
// Returns at once when standard input is not a terminal.
void WaitForTerminalKey();

}  // namespace wander::platform::sdl

// The look of --help: each option with its value's name and its words wrapped to the terminal.
#pragma once

namespace CLI {
class App;
}  // namespace CLI

namespace wander::app {

// Makes app list each option as its names and the name of its value, without the parser's own
// notes (excluded options, defaults, "REQUIRED"), its description wrapped within about 100
// columns.
void UseHelpFormat(CLI::App& app);

}  // namespace wander::app

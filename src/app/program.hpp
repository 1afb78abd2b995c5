// The wander program: its options, its backends and the run of one game.
#pragma once

namespace wander::app {

// Parses the command line, runs the game and returns the exit status.
int Main(int argc, char** argv);

}  // namespace wander::app

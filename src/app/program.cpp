// The wander program: its options, its backends and the run of one game.
#include "app/program.hpp"

namespace wander::app {

int Main(int, char**) { return 0; }

}  // namespace wander::app

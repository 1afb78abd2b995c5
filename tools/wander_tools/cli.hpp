// The command line of wander-tools: its subcommands and their options.
#pragma once

namespace wander::tools {

// Parses the command line, runs the subcommand and returns the exit status: 0 when all went
// well, 1 when the world has errors or a conversion failed, 2 for a problem with the options.
int Main(int argc, char** argv);

}  // namespace wander::tools

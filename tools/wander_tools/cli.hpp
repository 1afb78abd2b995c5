// The command line of wander-tools: its subcommands and their options.
#pragma once

#include <initializer_list>

namespace CLI {
class App;
}

namespace wander::tools {

// Adds subcommands of a part of wander-tools built apart (the Tiled round trip, the preview).
using CommandAdder = void (*)(CLI::App& app);

// Parses the command line, runs the subcommand and returns the exit status: 0 when all went
// well, 1 when the world has errors or a conversion failed, 2 for a problem with the options.
// more adds the subcommands of the parts built apart.
int Main(int argc, char** argv, std::initializer_list<CommandAdder> more = {});

}  // namespace wander::tools

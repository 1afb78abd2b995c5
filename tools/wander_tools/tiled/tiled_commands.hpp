// The subcommands "tiled export" and "tiled import" of wander-tools.
#pragma once

namespace CLI {
class App;
}

namespace wander::tools::tiled {

// Adds "tiled" with its subcommands export and import to the command line.
void AddTiledCommands(CLI::App& app);

}  // namespace wander::tools::tiled

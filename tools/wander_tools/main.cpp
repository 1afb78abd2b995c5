// wander-tools: checks, pictures and converters for the makers of Wander worlds.
#include "cli.hpp"
#include "preview/preview_command.hpp"
#include "tiled/tiled_commands.hpp"

int main(int argc, char** argv) {
  return wander::tools::Main(argc, argv, {wander::tools::tiled::AddTiledCommands,
                                                 wander::tools::preview::AddPreviewCommand});
}

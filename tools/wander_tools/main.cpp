// wander-tools: checks, pictures and converters for the makers of Wander worlds. The groups of
// subcommands are listed here; cli.hpp says how to add one.
#include "cli.hpp"

namespace {

using namespace wander::tools;

constexpr const char* Description =
    "wander-tools: tools for the makers of Wander worlds. They read a game folder exactly as the "
    "game does, with the game's own code; only build, new, import, restamp, pack, publish, "
    "tiled and the converters write, and only where they are told to.\n"
    "The world is the folder GD\\WANDER of drive C, a host folder chosen with --drive-c, or the "
    "game folder itself named with --game-dir (by default the bundled world); both also take a "
    "world file (NAME.wander), unpacked once as wander unpacks it. Start with "
    "\"wander-tools new myworld\", then \"wander-tools build myworld -o mydrive\".";

// Every group of subcommands, in the order --help lists them.
constexpr CommandGroup Groups[] = {
    AddCheckCommands,        AddPictureCommands,          AddSourceCommands,
    tiled::AddTiledCommands, preview::AddPreviewCommands, replay::AddReplayCommands,
    AddPublishCommands,
};

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv, Description, Groups);
}

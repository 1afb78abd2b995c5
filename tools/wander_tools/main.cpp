// wander-tools: checks, pictures and converters for the makers of Wander worlds. The groups of
// subcommands are listed here; cli.hpp says how to add one.
#include <CLI/CLI.hpp>
#include <exception>

#include "cli.hpp"
#include "platform/host/host_streams.hpp"

namespace {

using namespace wander::tools;

constexpr const char* Description =
    "wander-tools: tools for the makers of Wander worlds. They read a game folder exactly as the "
    "game does, with the game's own code; only build, new, import, restamp, tiled and the "
    "converters write, and only where they are told to.\n"
    "The world is the folder GD\\WANDER of drive C, a host folder chosen with --drive-c, or the "
    "game folder itself named with --game-dir (by default the bundled world). Start with "
    "\"wander-tools new myworld\", then \"wander-tools build myworld -o mydrive\".";

// Every group of subcommands, in the order --help lists them.
constexpr void (*Groups[])(CommandLine&) = {
    AddCheckCommands,        AddPictureCommands,          AddSourceCommands,
    tiled::AddTiledCommands, preview::AddPreviewCommands,
};

}  // namespace

// The exit status: 0 when all went well, 1 when the world has errors or a conversion failed, 2
// for a problem with the options.
int main(int argc, char** argv) {
  CLI::App app{Description, "wander-tools"};
  app.require_subcommand(1);
  app.get_formatter()->column_width(30);
  CommandLine line(app);
  for (auto add : Groups) {
    add(line);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : OptionProblem;
  } catch (const std::exception& failure) {
    // A host problem no subcommand foresaw (a folder that cannot be listed, a full disk): said
    // plainly instead of ending the program abruptly.
    wander::platform::ReportProblem("wander-tools", failure.what());
    return Failed;
  }
  return line.status;
}

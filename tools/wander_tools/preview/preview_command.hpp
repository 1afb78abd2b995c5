// The subcommand "preview" of wander-tools.
#pragma once

namespace CLI {
class App;
}

namespace wander::tools::preview {

// Adds "preview" to the command line.
void AddPreviewCommand(CLI::App& app);

}  // namespace wander::tools::preview

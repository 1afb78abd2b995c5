// Files of a world's game folder as the tools reach them: through the game's drive, and as the
// host spells them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/machine.hpp"
#include "runtime/text.hpp"

namespace wander::tools {

// The bytes of a file of the game folder, named as the game names it ("portal.dat",
// "maps\GRASS.MAP"), read through the machine's drive C; nullopt when it cannot be opened or
// read or is larger than limit.
std::optional<std::string> ReadWorldFile(runtime::Machine& machine, const runtime::Text& name,
                                         std::size_t limit);

// The host path of a path of the game folder given in the game's letters ("TILES", "LAVA.GRH"):
// each part as the host spells it; nullopt when a part is missing.
std::optional<std::filesystem::path> FindHostPath(const std::filesystem::path& gameFolder,
                                                  const std::vector<std::string>& parts);

}  // namespace wander::tools

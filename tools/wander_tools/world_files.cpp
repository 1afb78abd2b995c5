// Files of a world's game folder as the tools reach them.
#include "world_files.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

// Reaches files of the game folder in two ways: by upper-case components under GD and WANDER
// through the machine's drive, or by walking the host folders and matching each part without
// regard to case.
platform::DosComponents GamePath(const runtime::Text& name) {
  platform::DosComponents path{"GD", "WANDER"};
  std::size_t start = 0;
  for (;;) {
    // For the last part end is npos, and substr cuts the oversized count to what is left:
    // "maps\GRASS.MAP" adds MAPS and GRASS.MAP.
    std::size_t end = name.find('\\', start);
    path.push_back(runtime::UpperCase(name.substr(start, end - start)));
    if (end == std::string::npos) {
      return path;
    }
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> ReadWorldFile(runtime::Machine& machine, const runtime::Text& name,
                                         std::size_t limit) {
  return platform::ReadWholeFile(machine.drive.Files(), GamePath(name), limit);
}

std::optional<fs::path> FindHostPath(const fs::path& gameFolder,
                                     const std::vector<std::string>& parts) {
  fs::path path = gameFolder;
  for (const std::string& part : parts) {
    std::error_code status;
    std::optional<fs::path> found;
    // With the error code, a folder that cannot be opened yields no entries, which ends in nullopt
    // instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(path, status)) {
      if (runtime::UpperCase(entry.path().filename().string()) == runtime::UpperCase(part)) {
        found = entry.path();
        break;
      }
    }
    if (!found) {
      return std::nullopt;
    }
    path = *found;
  }
  return path;
}

}  // namespace wander::tools

// Building a world: its sources read and checked, the game folder made and walked with the
// game's own code, and only then written; PNG previews on request.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tool_session.hpp"

namespace wander::tools {

struct WorldSource;

// A fresh folder below the host's temporary folder (made by this process alone, under a name no
// one can take first), removed again with the object: where a world is built before it is
// walked, or a world read by another tool is built.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct BuildRequest {
  std::filesystem::path sources;
  WorldLocation output;              // the drive C or the game folder to write
  std::filesystem::path previewDir;  // empty: no previews
  int hour = 12;                     // the clock of the previews
  bool replace = false;              // remove tile and map files of the output that no build made
};

struct BuildReport {
  std::vector<std::string> errors;  // none when the world was written
  std::vector<std::string> warnings;
  int maps = 0;
  int tiles = 0;
  int portals = 0;
  int positions = 0;  // places of the hero the walk stepped from
  std::vector<std::string> removed;  // files of the output removed, "maps/old.map"
  std::vector<std::filesystem::path> previews;
};

// Builds the world of the sources into the output. Nothing is written when there are errors.
BuildReport BuildWorld(const BuildRequest& request);
// The same for a world already read, from sources or another editor's files (request.sources
// is not read).
BuildReport BuildWorldSource(const WorldSource& world, const BuildRequest& request);

}  // namespace wander::tools

// World sources opened in the page, built by the tools' own builder into a world to play.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/web/page_world.hpp"

namespace wander::app::web {

// The manifest of the tiles: a folder that holds a file of this name is world sources, to the
// page as to the tools (whose builder checks that the two names agree).
inline constexpr const char* SourcesManifest = "tiles.manifest";

// The folder of the shallowest manifest among the files, with its "/" ("gd/wander/"; "" at
// the top); nullopt when they hold no world sources.
std::optional<std::string> SourcesRoot(const std::vector<platform::web::PageFile>& files);

// The build of sources: the files of the game folder made (host paths below "gd/wander/", as
// the page hands over a world), or the builder's errors in its own words.
struct PageBuild {
  std::vector<platform::web::PageFile> files;
  std::vector<std::string> errors;
};

// Builds the sources below root among the files as "wander-tools build" does, naming them in
// the errors after the world's name as the page shows it (a folder's name, or an archive's
// without its extension). Defined with the builder, in the page's builder program
// (tools/wander_tools/sources/page_sources_web.cpp).
PageBuild BuildPageSources(const std::vector<platform::web::PageFile>& files,
                           const std::string& root, const std::string& name);

}  // namespace wander::app::web

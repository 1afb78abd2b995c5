// Where world sources lie among a world's files.
#include "app/web/page_sources.hpp"

#include <algorithm>
#include <string_view>

namespace wander::app::web {

// Looks at every file, in whatever order they come, and keeps the best folder so far in root.
std::optional<std::string> SourcesRoot(const std::vector<platform::web::PageFile>& files) {
  const std::string_view manifest = SourcesManifest;
  auto depth = [](std::string_view text) { return std::count(text.begin(), text.end(), '/'); };
  std::optional<std::string> root;
  for (const platform::web::PageFile& file : files) {
    std::string_view path = file.hostPath;
    if (!path.ends_with(manifest)) {
      continue;
    }
    std::string_view folder = path.substr(0, path.size() - manifest.size());
    // What precedes the name must be empty or end in "/": "gd/old-tiles.manifest" leaves "gd/old-"
    // and is passed over.
    if (!folder.empty() && !folder.ends_with('/')) {
      continue;
    }
    // Fewer slashes win, so "" (0) beats "gd/" (1); equal depths go to the lesser string.
    if (!root || depth(folder) < depth(*root) ||
        (depth(folder) == depth(*root) && folder < *root)) {
      root = std::string(folder);
    }
  }
  return root;
}

}  // namespace wander::app::web

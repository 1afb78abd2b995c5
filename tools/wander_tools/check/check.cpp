// The check of a game folder, on the game's own routines and readers: each kind of file is
// checked in a file of its own (check_*.cpp) over one diagnostics sink.
#include "check.hpp"

#include "check_context.hpp"

namespace wander::tools {

CheckResult CheckWorld(const WorldLocation& location, const std::filesystem::path& sources) {
  CheckContext context(location, sources);
  if (!CheckGameFolder(context)) {
    return context.sink.Result();
  }
  CheckHostNames(context);
  CheckLineEnds(context);
  CheckCatalogue(context);
  CheckPalette(context);
  CheckPictures(context);
  CheckMapsAndPortals(context);
  CheckUnreachedMaps(context);
  CheckUnusedTiles(context);
  CheckTileNumbers(context);
  return context.sink.Result();
}

}  // namespace wander::tools

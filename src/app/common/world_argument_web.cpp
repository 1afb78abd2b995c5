// A world named on a command line, for the build under node: folders only, as the page opens
// world files itself.
#include "app/common/world_argument.hpp"

namespace wander::app {

namespace fs = std::filesystem;

platform::Result<WorldPlace> ResolveWorld(const fs::path& given, WorldNaming naming) {
  std::error_code ignored;
  fs::file_status status = fs::status(given, ignored);
  if (fs::is_regular_file(status)) {
    return platform::Problem{"this build opens no world files (" + given.string() +
                             "); name its unpacked game folder with --game-dir DIR"};
  }
  WorldPlace place;
  if (naming == WorldNaming::ByShape && !fs::is_directory(status)) {
    return platform::Problem{"the world \"" + given.string() + "\" is no folder"};
  }
  bool driveC = naming == WorldNaming::DriveC ||
                (naming == WorldNaming::ByShape && fs::is_directory(given / "gd", ignored));
  (driveC ? place.driveC : place.gameFolder) = given;
  return place;
}

}  // namespace wander::app

// A world named on a command line, told apart by its shape.
#include "app/common/world_argument.hpp"

#include "app/common/world_file.hpp"

namespace wander::app {

namespace fs = std::filesystem;

namespace {

// Sorts a path into world file, drive C or game folder by asking the host's file system. A regular
// file is opened before the naming is looked at, so the folder tests see only what is left. A
// folder that cannot be opened for listing counts as holding no GD, and by shape is then taken for
// a game folder.
bool HoldsFolderGd(const fs::path& folder) {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 2 && (name[0] == 'g' || name[0] == 'G') &&
        (name[1] == 'd' || name[1] == 'D') && entry.is_directory(ignored)) {
      return true;
    }
  }
  return false;
}

}  // namespace

platform::Result<WorldPlace> ResolveWorld(const fs::path& given, WorldNaming naming) {
  std::error_code ignored;
  fs::file_status status = fs::status(given, ignored);
  WorldPlace place;
  if (fs::is_regular_file(status)) {
    platform::Result<OpenedWorldFile> opened = OpenWorldFile(given);
    if (!opened) {
      return platform::Problem{opened.error()};
    }
    place.gameFolder = opened->gameFolder;
    place.info = std::move(opened->info);
    place.fromWorldFile = true;
    return place;
  }
  if (naming == WorldNaming::ByShape && !fs::is_directory(status)) {
    return platform::Problem{"the world \"" + given.string() +
                             "\" is neither a world file nor a folder"};
  }
  // For GameDir this is false without a look inside, so a game folder that itself holds a GD stays
  // a game folder.
  bool driveC =
      naming == WorldNaming::DriveC || (naming == WorldNaming::ByShape && HoldsFolderGd(given));
  (driveC ? place.driveC : place.gameFolder) = given;
  return place;
}

}  // namespace wander::app

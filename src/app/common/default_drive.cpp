// Where drive C is when no --drive-c is given: the bundled world, or a per-user copy of it.
#include "app/common/default_drive.hpp"

#include <optional>

#include "app/common/placed_folder.hpp"

#ifndef WANDER_DEFAULT_DRIVE_C
// Lets the file compile when the build names no folder; FindDriveC takes the value only if it is
// an existing folder.
#define WANDER_DEFAULT_DRIVE_C ""
#endif

namespace wander::app {

namespace fs = std::filesystem;

namespace {

// Copies a folder tree with the modification times of its files, which give the tile numbers.
void CopyWithTimes(const fs::path& from, const fs::path& to) {
  // The iterator gives a folder before its content, so each target's parent exists by the time a
  // file is copied. Failures throw filesystem_error, which PlaceFolderOnce turns into a problem.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    // An installed world may be read-only, and the copy would inherit that; the game has to write
    // in it.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    // Must follow copy_file, which gives the target a new modification time.
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

std::optional<fs::path> FindDriveC(const fs::path& programFile, std::string& problem) {
  std::error_code ignored;
  // For /usr/bin/wander this is /usr/share/wander/drive_c.
  fs::path installed = programFile.parent_path().parent_path() / "share" / "wander" / "drive_c";
  if (fs::is_directory(installed, ignored)) {
    // Once an installed world is found, a failure is final: the build tree's world is not tried in
    // its place.
    platform::Result<fs::path> dataFolder = UserDataFolder();
    if (!dataFolder) {
      problem = dataFolder.error();
      return std::nullopt;
    }
    platform::Result<fs::path> copy =
        PlaceFolderOnce(*dataFolder, "drive_c",
                        [&](const fs::path& scratch) { CopyWithTimes(installed, scratch); });
    if (!copy) {
      problem = copy.error();
      return std::nullopt;
    }
    return *copy;
  }
  fs::path built = WANDER_DEFAULT_DRIVE_C;
  if (!built.empty() && fs::is_directory(built, ignored)) {
    return built;
  }
  problem = "the bundled world is not there (build it, or name a world with --drive-c DIR)";
  return std::nullopt;
}

}  // namespace

platform::Result<fs::path> DefaultDriveC(const fs::path& programFile) {
  std::string problem;
  if (std::optional<fs::path> folder = FindDriveC(programFile, problem)) {
    return *folder;
  }
  return platform::Problem{problem};
}

}  // namespace wander::app

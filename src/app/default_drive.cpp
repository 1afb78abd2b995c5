// Where drive C is when no --drive-c is given.
#include "app/default_drive.hpp"

#include <cstdlib>

#ifndef WANDER_DEFAULT_DRIVE_C
#define WANDER_DEFAULT_DRIVE_C ""
#endif

namespace wander::app {

namespace fs = std::filesystem;

namespace {

fs::path UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is passed over in favour of HOME.
  if (dataHome != nullptr && dataHome[0] == '/') {
    return fs::path(dataHome) / "wander";
  }
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : ".") / ".local" / "share" / "wander";
}

// Copies a folder tree with the modification times of its files.
void CopyWithTimes(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    // copy_file carries the source's mode over; without this a file installed read-only would stay
    // read-only in the user's copy.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    // Comes after the copy, which gives the target a new time.
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

}  // namespace

std::optional<fs::path> DefaultDriveC(const fs::path& programFile, std::string& problem) {
  std::error_code ignored;
  // For example, /usr/bin/wander gives /usr/share/wander/drive_c.
  fs::path installed = programFile.parent_path().parent_path() / "share" / "wander" / "drive_c";
  if (fs::is_directory(installed, ignored)) {
    fs::path copy = UserDataFolder() / "drive_c";
    // A copy from an earlier run is returned as it stands, so changes made in it survive and a
    // newer installed world does not replace it.
    if (fs::is_directory(copy, ignored)) {
      return copy;
    }
    try {
      // Copying under another name and renaming at the end keeps a copy cut short from passing the
      // check above as a finished one; its remains are removed on the next try.
      fs::path partial = UserDataFolder() / "drive_c.partial";
      fs::remove_all(partial, ignored);
      CopyWithTimes(installed, partial);
      fs::rename(partial, copy);
    } catch (const fs::filesystem_error& error) {
      problem = "cannot copy the world into " + copy.string() + ": " + error.what();
      return std::nullopt;
    }
    return copy;
  }
  fs::path built = WANDER_DEFAULT_DRIVE_C;
  if (!built.empty() && fs::is_directory(built, ignored)) {
    return built;
  }
  problem = "the bundled world is not there (build it, or name a world with --drive-c DIR)";
  return std::nullopt;
}

}  // namespace wander::app

// Where drive C is when no --drive-c is given: the bundled world, or a per-user copy of it.
#include "app/common/default_drive.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_file_io.hpp"

#ifndef WANDER_DEFAULT_DRIVE_C
#define WANDER_DEFAULT_DRIVE_C ""
#endif

namespace wander::app {

namespace fs = std::filesystem;

namespace {

// Written into a copy as its last step: a copy without it was cut off midway. Its name begins
// with a dot, so the game never sees it.
constexpr const char* CompleteMark = ".wander-copy-complete";
constexpr const char* ScratchPrefix = "drive_c.partial";
// Starts that race for the copy: each round, one wins or a copy cut off is put aside.
constexpr int PlaceTries = 8;
// A scratch folder this old belongs to a start that was killed.
constexpr auto AbandonedAfter = std::chrono::hours(1);

std::optional<fs::path> UserDataFolder(std::string& problem) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    return fs::path(dataHome) / "wander";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return fs::path(home) / ".local" / "share" / "wander";
  }
  problem =
      "neither XDG_DATA_HOME nor HOME names a folder for the per-user copy of the world: set "
      "HOME, or name a world with --drive-c DIR";
  return std::nullopt;
}

bool IsComplete(const fs::path& copy) {
  std::error_code ignored;
  return fs::is_regular_file(fs::symlink_status(copy / CompleteMark, ignored));
}

// Copies a folder tree with the modification times of its files, which give the tile numbers.
void CopyWithTimes(const fs::path& from, const fs::path& to) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

// A fresh folder of its own in the data folder, named from a prefix.
fs::path FreshFolder(const fs::path& dataFolder, const std::string& prefix) {
  std::string pattern = (dataFolder / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a folder", dataFolder,
                               std::error_code(errno, std::generic_category()));
  }
  return pattern;
}

// Scratch folders of starts killed long ago.
void RemoveAbandoned(const fs::path& dataFolder) {
  std::error_code ignored;
  auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, ignored)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(ScratchPrefix) && !name.starts_with("drive_c.stale")) {
      continue;
    }
    auto modified = fs::last_write_time(entry.path(), ignored);
    if (!ignored && now - modified > AbandonedAfter) {
      fs::remove_all(entry.path(), ignored);
    }
  }
}

// Makes the copy in a scratch folder of this start's own, marks it complete and renames it into
// place. A start that finds a complete copy there already uses it; one without the mark is put
// aside and removed, and the rename tried again.
fs::path PlaceCopy(const fs::path& installed, const fs::path& dataFolder, const fs::path& copy) {
  fs::create_directories(dataFolder);
  RemoveAbandoned(dataFolder);
  fs::path scratch = FreshFolder(dataFolder, ScratchPrefix);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{scratch};
  CopyWithTimes(installed, scratch);
  if (platform::Result<void> marked = platform::ReplaceFile(scratch / CompleteMark, "complete\n");
      !marked) {
    throw fs::filesystem_error("cannot mark the copy complete: " + marked.error(), scratch,
                               std::error_code(EIO, std::generic_category()));
  }
  for (int attempt = 0; attempt < PlaceTries; ++attempt) {
    if (::rename(scratch.c_str(), copy.c_str()) == 0) {
      cleanup.folder.clear();
      return copy;
    }
    int error = errno;
    if (error != EEXIST && error != ENOTEMPTY) {
      throw fs::filesystem_error("cannot put the copy in place", scratch, copy,
                                 std::error_code(error, std::generic_category()));
    }
    if (IsComplete(copy)) {
      return copy;
    }
    // An empty folder of our own takes the copy cut off, by a rename that another start cannot
    // make at the same time.
    fs::path aside = FreshFolder(dataFolder, "drive_c.stale");
    if (::rename(copy.c_str(), aside.c_str()) != 0) {
      std::error_code ignored;
      fs::remove(aside, ignored);
      continue;
    }
    std::error_code ignored;
    fs::remove_all(aside, ignored);
  }
  throw fs::filesystem_error("other starts keep replacing the copy", copy,
                             std::error_code(EBUSY, std::generic_category()));
}

std::optional<fs::path> FindDriveC(const fs::path& programFile, std::string& problem) {
  std::error_code ignored;
  fs::path installed = programFile.parent_path().parent_path() / "share" / "wander" / "drive_c";
  if (fs::is_directory(installed, ignored)) {
    std::optional<fs::path> dataFolder = UserDataFolder(problem);
    if (!dataFolder) {
      return std::nullopt;
    }
    fs::path copy = *dataFolder / "drive_c";
    if (IsComplete(copy)) {
      return copy;
    }
    try {
      return PlaceCopy(installed, *dataFolder, copy);
    } catch (const fs::filesystem_error& error) {
      problem = "cannot copy the world into " + copy.string() + ": " + error.what();
      return std::nullopt;
    }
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

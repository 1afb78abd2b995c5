// A folder made once and shared by every start: scratch folder, mark, rename.
#include "app/common/placed_folder.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/host/host_file_io.hpp"

namespace wander::app {

namespace fs = std::filesystem;

namespace {

// Written into a folder as its last step: a folder without it was cut off midway. Its name
// begins with a dot, so the game never sees it.
constexpr const char* CompleteMark = ".wander-copy-complete";
// Starts that race for the folder: each round, one wins or a folder cut off is put aside.
constexpr int PlaceTries = 8;
// A scratch folder this old belongs to a start that was killed.
constexpr auto AbandonedAfter = std::chrono::hours(1);

// A fresh folder of its own in parent, named from a prefix.
fs::path FreshFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a folder", parent,
                               std::error_code(errno, std::generic_category()));
  }
  return pattern;
}

// Scratch folders of starts killed long ago.
void RemoveAbandoned(const fs::path& parent, const std::string& name) {
  std::error_code ignored;
  auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, ignored)) {
    std::string found = entry.path().filename().string();
    if (!found.starts_with(name + ".partial") && !found.starts_with(name + ".stale")) {
      continue;
    }
    auto modified = fs::last_write_time(entry.path(), ignored);
    if (!ignored && now - modified > AbandonedAfter) {
      fs::remove_all(entry.path(), ignored);
    }
  }
}

// Makes the folder in a scratch folder of this start's own, marks it complete and renames it
// into place. A start that finds a complete folder there already uses it; one without the mark
// is put aside and removed, and the rename tried again.
fs::path Place(const fs::path& parent, const std::string& name,
               const std::function<void(const fs::path&)>& fill) {
  fs::path placed = parent / name;
  fs::create_directories(parent);
  RemoveAbandoned(parent, name);
  fs::path scratch = FreshFolder(parent, name + ".partial");
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{scratch};
  fill(scratch);
  if (platform::Result<void> marked = platform::ReplaceFile(scratch / CompleteMark, "complete\n");
      !marked) {
    throw fs::filesystem_error("cannot mark the folder complete: " + marked.error(), scratch,
                               std::error_code(EIO, std::generic_category()));
  }
  for (int attempt = 0; attempt < PlaceTries; ++attempt) {
    if (::rename(scratch.c_str(), placed.c_str()) == 0) {
      cleanup.folder.clear();
      return placed;
    }
    int error = errno;
    if (error != EEXIST && error != ENOTEMPTY) {
      throw fs::filesystem_error("cannot put the folder in place", scratch, placed,
                                 std::error_code(error, std::generic_category()));
    }
    if (IsPlacedFolder(placed)) {
      return placed;
    }
    // An empty folder of our own takes the folder cut off, by a rename that another start
    // cannot make at the same time.
    fs::path aside = FreshFolder(parent, name + ".stale");
    if (::rename(placed.c_str(), aside.c_str()) != 0) {
      std::error_code ignored;
      fs::remove(aside, ignored);
      continue;
    }
    std::error_code ignored;
    fs::remove_all(aside, ignored);
  }
  throw fs::filesystem_error("other starts keep replacing the folder", placed,
                             std::error_code(EBUSY, std::generic_category()));
}

}  // namespace

platform::Result<fs::path> UserDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    return fs::path(dataHome) / "wander";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return fs::path(home) / ".local" / "share" / "wander";
  }
  return platform::Problem{
      "neither XDG_DATA_HOME nor HOME names a folder for the per-user copy of the world: set "
      "HOME, or name a world with --drive-c DIR"};
}

bool IsPlacedFolder(const fs::path& folder) {
  std::error_code ignored;
  return fs::is_regular_file(fs::symlink_status(folder / CompleteMark, ignored));
}

platform::Result<fs::path> PlaceFolderOnce(const fs::path& parent, const std::string& name,
                                           const std::function<void(const fs::path&)>& fill) {
  fs::path placed = parent / name;
  if (IsPlacedFolder(placed)) {
    return placed;
  }
  try {
    return Place(parent, name, fill);
  } catch (const fs::filesystem_error& error) {
    return platform::Problem{"cannot make " + placed.string() + ": " + error.what()};
  }
}

}  // namespace wander::app

// A host folder serving as drive C: opening, listing and writing by DOS paths.
#include "platform/host/host_drive.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/host/host_file_io.hpp"
#include "platform/host/host_folder_cache.hpp"
#include "platform/host/host_lookup.hpp"

namespace wander::platform {

namespace {

// An open made from folders kept is checked against the notifications that arrived meanwhile
// and made again when any had; the last try holds whatever happens.
constexpr int OpenTries = 3;

std::filesystem::path AbsoluteRoot(std::filesystem::path root) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(root, ignored);
  return absolute.empty() ? root : absolute;
}

// Ends the lookup of the cache when it goes out of scope.
struct Lookup {
  FolderCache& cache;
  ~Lookup() { cache.EndLookup(); }
};

}  // namespace

HostDriveFiles::HostDriveFiles(std::filesystem::path root)
    : root_(AbsoluteRoot(std::move(root))), cache_(std::make_unique<FolderCache>(root_)) {
}

HostDriveFiles::~HostDriveFiles() = default;

OpenOutcome HostDriveFiles::OpenOnce(const DosComponents& path, bool mayTrust) {
  if (cache_->Root() < 0) {
    return {nullptr, OpenRefusal::PathNotFound};
  }
  // The root itself is a folder, and a folder is not opened as a file.
  if (path.empty()) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  std::optional<std::string> folder = FindFolder(*cache_, path, path.size() - 1);
  if (!folder) {
    return {nullptr, OpenRefusal::PathNotFound};
  }
  std::optional<FoundEntry> found = FindEntry(*cache_, *folder, path.back());
  if (!found || found->place.kind != EntryKind::File) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  // A regular file of a folder read while watched is still one unless a change is reported.
  bool trusted = mayTrust && !found->entry->isLink && cache_->Trusted(*folder);
  int at = cache_->FolderAt(found->place.folder);
  if (at < 0) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  return OpenFileAt(at, found->place.name, !trusted);
}

OpenOutcome HostDriveFiles::OpenForReading(const DosComponents& path) {
  OpenOutcome outcome;
  for (int attempt = 0; attempt < OpenTries; ++attempt) {
    {
      Lookup lookup{*cache_};
      outcome = OpenOnce(path, attempt + 1 < OpenTries);
    }
    // Read after the open: nothing reported means nothing changed before the open either.
    if (!cache_->TakeChanges()) {
      break;
    }
  }
  return outcome;
}

std::optional<std::vector<FolderEntry>> HostDriveFiles::ListFolder(const DosComponents& folder) {
  return ListMatching(folder, [](std::string_view) { return true; });
}

std::optional<std::vector<FolderEntry>> HostDriveFiles::ListMatching(
    const DosComponents& folder, const std::function<bool(std::string_view name)>& wanted) {
  cache_->TakeChanges();
  Lookup lookup{*cache_};
  std::optional<std::string> place = FindFolder(*cache_, folder, folder.size());
  if (!place) {
    return std::nullopt;
  }
  const FolderEntries* entries = AllEntries(*cache_, *place);
  if (entries == nullptr) {
    return std::nullopt;
  }
  std::vector<FolderEntry> listing;
  for (const auto& [name, entry] : *entries) {
    if (!wanted(name)) {
      continue;
    }
    HostPlace target = entry.isLink ? entry.target : HostPlace{*place, entry.hostName, entry.kind};
    struct stat info {};
    int at = cache_->FolderAt(target.folder);
    bool found = !target.name.empty() ? at >= 0 && ::fstatat(at, target.name.c_str(), &info,
                                                             AT_SYMLINK_NOFOLLOW) == 0
                                      : at >= 0 && ::fstat(at, &info) == 0;
    // An entry gone or changed in kind since the folder was read is left out.
    if (!found || (S_ISDIR(info.st_mode) != (entry.kind == EntryKind::Folder)) ||
        (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))) {
      continue;
    }
    std::int64_t modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    listing.push_back({name, entry.kind == EntryKind::Folder, modifiedNs});
  }
  std::sort(listing.begin(), listing.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return listing;
}

bool HostDriveFiles::WriteFile(const DosComponents& path, std::string_view bytes) {
  if (path.empty() || !IsVisibleDosName(path.back())) {
    return false;
  }
  cache_->TakeChanges();
  Lookup lookup{*cache_};
  std::optional<std::string> folder = FindFolder(*cache_, path, path.size() - 1);
  if (!folder) {
    return false;
  }
  std::optional<FoundEntry> found = FindEntry(*cache_, *folder, path.back());
  if (found && found->place.kind != EntryKind::File) {
    return false;
  }
  int at = cache_->FolderAt(*folder);
  if (at < 0) {
    return false;
  }
  // A new file takes the DOS name as it stands, unless a host entry the game cannot see (a link
  // out of the root or to nothing, a device) holds that very name: that one is left alone.
  std::string name = found ? found->entry->hostName : path.back();
  struct stat info {};
  if (!found && ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return false;
  }
  bool written = ReplaceFileAt(at, name, bytes).has_value();
  // A start killed in the middle of its write left a scratch file; the next write cleans up.
  RemoveStaleScratchFiles(at);
  return written;
}

}  // namespace wander::platform

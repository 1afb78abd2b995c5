// Where a DOS path of drive C lies on the host, for messages that point at a file: found as the
// game finds its files, through the drive's own folder descriptors, so that no link leads the
// search out of the drive and nothing is walked by host path.
#include <optional>

#include "platform/host/host_drive.hpp"
#include "platform/host/host_lookup.hpp"

namespace wander::platform {

std::string HostDriveFiles::HostPathOf(const DosComponents& path) const {
  FolderCache& cache = *cache_;
  cache.TakeChanges();
  struct EndLookup {
    FolderCache& cache;
    ~EndLookup() { cache.EndLookup(); }
  } ending{cache};
  // The deepest folder of the path that the drive reaches.
  std::size_t count = path.size();
  std::optional<std::string> folder = FindFolder(cache, path, count);
  while (!folder && count > 0) {
    folder = FindFolder(cache, path, --count);
  }
  std::filesystem::path host = root_;
  if (folder && !folder->empty()) {
    host /= *folder;
  }
  for (std::size_t i = count; i < path.size(); ++i) {
    std::optional<FoundEntry> found;
    if (i == count && folder) {
      found = FindEntry(cache, *folder, path[i]);
    }
    // The host's own name where the drive has the entry, then the DOS names as they stand.
    host /= found ? found->entry->hostName : path[i];
  }
  return host.string();
}

}  // namespace wander::platform

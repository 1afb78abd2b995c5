// DOS paths of drive C looked up on the host folder by walking folder descriptors: no name can
// lead out of the root, and a link is followed only where what it leads to lies inside.
#pragma once

#include <optional>
#include <string>

#include "platform/drive_files.hpp"
#include "platform/host/host_folder_cache.hpp"

namespace wander::platform {

// A DOS name found in a folder: the entry as its folder holds it, and where it leads.
struct FoundEntry {
  const HostEntry* entry = nullptr;  // valid until the cache's EndLookup
  HostPlace place;
};

// The entry of an upper-cased 8.3 name in the folder at folderPlace; nullopt when it has none.
std::optional<FoundEntry> FindEntry(FolderCache& cache, const std::string& folderPlace,
                                    const std::string& dosName);

// Every visible entry of the folder at folderPlace; nullptr when it cannot be read. Valid until
// the cache's EndLookup.
const FolderEntries* AllEntries(FolderCache& cache, const std::string& folderPlace);

// The place of the folder named by the first count components of a DOS path; nullopt when one
// of them is missing or is not a folder, or the root is not there.
std::optional<std::string> FindFolder(FolderCache& cache, const DosComponents& path,
                                      std::size_t count);

}  // namespace wander::platform

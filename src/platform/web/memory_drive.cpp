// Drive C in memory, filled by the page.
#include "platform/web/memory_drive.hpp"

#include <algorithm>
#include <chrono>

#include "platform/host/host_drive.hpp"

namespace wander::platform::web {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Upper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

// Directly below means exactly one component more: GD\WANDER is below GD, GD\WANDER\TILES is not.
// The size test comes first, so std::equal never reads past the end of path.
bool IsBelow(const DosComponents& path, const DosComponents& folder) {
  return path.size() == folder.size() + 1 && std::equal(folder.begin(), folder.end(), path.begin());
}

}  // namespace

bool MemoryDrive::AddFile(std::string_view hostPath, std::string bytes, std::int64_t modifiedNs) {
  DosComponents path;
  std::string lastHostName;
  while (!hostPath.empty()) {
    std::size_t slash = hostPath.find('/');
    std::string_view component = hostPath.substr(0, slash);
    // Without a slash the whole rest is dropped; npos + 1 would wrap to 0 and the loop would never
    // end.
    hostPath.remove_prefix(slash == std::string_view::npos ? hostPath.size() : slash + 1);
    if (component.empty()) {
      continue;
    }
    // One hidden folder name hides everything beneath it.
    if (!IsVisibleDosName(component)) {
      return false;
    }
    path.push_back(Upper(component));
    lastHostName = component;
  }
  if (path.empty() || folders_.contains(path)) {
    return false;
  }
  // Every parent is checked before anything is stored, so a refused file leaves the drive
  // unchanged. For GD\WANDER\A.GRH these are GD and GD\WANDER.
  for (std::size_t depth = 1; depth < path.size(); ++depth) {
    DosComponents folder(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth));
    if (files_.contains(folder)) {
      return false;
    }
  }
  auto existing = files_.find(path);
  // Only the last component is compared. GRASS.GRH stays when grass.grh follows, as capitals have
  // smaller bytes; the result is still true, since the DOS name is visible. An equal host name
  // replaces the file.
  if (existing != files_.end() && existing->second.hostName < lastHostName) {
    return true;
  }
  for (std::size_t depth = 1; depth < path.size(); ++depth) {
    folders_.insert(DosComponents(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth)));
  }
  files_[path] = File{lastHostName, std::move(bytes), modifiedNs};
  return true;
}

void MemoryDrive::Clear() {
  files_.clear();
  folders_.clear();
}

// The root is the empty path and is never stored in folders_, so it exists even on an empty drive.
bool MemoryDrive::FolderExists(const DosComponents& folder) const {
  return folder.empty() || folders_.contains(folder);
}

OpenOutcome MemoryDrive::OpenForReading(const DosComponents& path) {
  auto file = files_.find(path);
  if (file != files_.end()) {
    return {std::make_unique<MemoryByteSource>(file->second.bytes), OpenRefusal::None};
  }
  // An empty path has no last component to take off; stepping back from its end would be invalid.
  // A folder's own path gives FileNotFound, because its parent exists.
  DosComponents folder(path.begin(), path.end() - (path.empty() ? 0 : 1));
  return {nullptr, FolderExists(folder) ? OpenRefusal::FileNotFound : OpenRefusal::PathNotFound};
}

std::optional<std::vector<FolderEntry>> MemoryDrive::ListFolder(const DosComponents& folder) {
  if (!FolderExists(folder)) {
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  for (const DosComponents& sub : folders_) {
    if (IsBelow(sub, folder)) {
      entries.push_back(FolderEntry{sub.back(), true, 0});
    }
  }
  for (const auto& [path, file] : files_) {
    if (IsBelow(path, folder)) {
      entries.push_back(FolderEntry{path.back(), false, file.modifiedNs});
    }
  }
  // Folders and files are merged into one order by name. No two entries share a name, since adding
  // and writing both refuse a clash between file and folder.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// The path is used as the key unchanged, so the caller must pass upper-case components.
bool MemoryDrive::WriteFile(const DosComponents& path, std::string_view bytes) {
  if (path.empty() || folders_.contains(path)) {
    return false;
  }
  DosComponents folder(path.begin(), path.end() - 1);
  if (!FolderExists(folder)) {
    return false;
  }
  auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // A new entry starts with an empty host name and takes the DOS name. A replaced file keeps its
  // host name, which a later AddFile still compares against.
  File& file = files_[path];
  if (file.hostName.empty()) {
    file.hostName = path.back();
  }
  file.bytes = std::string(bytes);
  file.modifiedNs = static_cast<std::int64_t>(now);
  return true;
}

}  // namespace wander::platform::web

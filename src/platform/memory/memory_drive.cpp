// Drive C held in memory.
#include "platform/memory/memory_drive.hpp"

#include <algorithm>
#include <span>

namespace wander::platform {

namespace {

// A file whose reads the host refuses.
class RefusedSource final : public ByteSource {
 public:
  // Every read gives zero bytes and the same status, so the refusal doesn't wear off after the
  // first try.
  explicit RefusedSource(ReadStatus status) : status_(status) {}
  ReadResult Read(std::span<std::uint8_t>) override { return {0, status_}; }

 private:
  ReadStatus status_;
};

// An empty path gives an empty folder: stepping back from the end of an empty list would be
// undefined.
DosComponents FolderOf(const DosComponents& path) {
  return DosComponents(path.begin(), path.end() - (path.empty() ? 0 : 1));
}

}  // namespace

// Leading, doubled and trailing backslashes add nothing: "\MAPS\\GRASS.MAP" gives MAPS, GRASS.MAP.
// Case is kept as given.
DosComponents SplitDosPath(std::string_view path) {
  DosComponents components;
  while (!path.empty()) {
    const std::size_t end = path.find('\\');
    if (end != 0) {
      components.emplace_back(path.substr(0, end));
    }
    // The last component has no backslash after it; npos + 1 would wrap to 0, remove nothing and
    // loop for ever.
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  }
  return components;
}

// Works from the outermost folder inwards, so a file in the way stops it with the folders above
// that file already made. An empty list is the root and succeeds.
bool MemoryDrive::AddFolder(const DosComponents& folder) {
  for (std::size_t depth = 1; depth <= folder.size(); ++depth) {
    DosComponents part(folder.begin(), folder.begin() + static_cast<std::ptrdiff_t>(depth));
    // An existing node is left untouched, but NextTime() still runs, so the clock moves on for
    // each component visited.
    auto [node, added] = nodes_.try_emplace(part, Node{true, {}, NextTime(), std::nullopt});
    if (!added && !node->second.isFolder) {
      return false;
    }
  }
  return true;
}

bool MemoryDrive::AddFile(const DosComponents& path, std::string bytes) {
  if (path.empty() || !AddFolder(FolderOf(path))) {
    return false;
  }
  auto node = nodes_.find(path);
  if (node != nodes_.end() && node->second.isFolder) {
    return false;
  }
  // The whole node is replaced, which also drops a refusal set by RefuseReads.
  nodes_[path] = Node{false, std::move(bytes), NextTime(), std::nullopt};
  return true;
}

// The drive's own clock stays put, so a file written later can carry an earlier time than the one
// set here.
bool MemoryDrive::SetModified(const DosComponents& path, std::int64_t modifiedNs) {
  auto node = nodes_.find(path);
  if (node == nodes_.end() || node->second.isFolder) {
    return false;
  }
  node->second.modifiedNs = modifiedNs;
  return true;
}

bool MemoryDrive::AddFileAt(std::string_view path, std::string bytes) {
  return AddFile(SplitDosPath(path), std::move(bytes));
}

void MemoryDrive::RefuseReads(std::string_view path, ReadStatus status) {
  const DosComponents components = SplitDosPath(path);
  if (FileBytes(components) == nullptr) {
    AddFile(components, {});
  }
  auto node = nodes_.find(components);
  if (node != nodes_.end()) {
    node->second.refusal = status;
  }
}

const std::string* MemoryDrive::FileBytes(const DosComponents& path) const {
  auto node = nodes_.find(path);
  return node == nodes_.end() || node->second.isFolder ? nullptr : &node->second.bytes;
}

bool MemoryDrive::IsFolder(const DosComponents& folder) const {
  if (folder.empty()) {
    return true;
  }
  auto node = nodes_.find(folder);
  return node != nodes_.end() && node->second.isFolder;
}

OpenOutcome MemoryDrive::OpenForReading(const DosComponents& path) {
  // Counted before any check, so that failed opens count too.
  ++opens_;
  if (path.empty()) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  // Checked before the file itself: a missing folder and a missing file give different refusals.
  if (!IsFolder(FolderOf(path))) {
    return {nullptr, OpenRefusal::PathNotFound};
  }
  auto node = nodes_.find(path);
  if (node == nodes_.end() || node->second.isFolder) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  if (node->second.refusal) {
    return {std::make_unique<RefusedSource>(*node->second.refusal)};
  }
  return {std::make_unique<MemoryByteSource>(node->second.bytes)};
}

std::optional<std::vector<FolderEntry>> MemoryDrive::ListFolder(const DosComponents& folder) {
  if (!IsFolder(folder)) {
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  // The map keeps paths in order, so a folder's entries follow it, sorted by name.
  for (auto node = nodes_.upper_bound(folder); node != nodes_.end(); ++node) {
    const DosComponents& path = node->first;
    // The size test comes first because std::equal would read past the end of a shorter path. For
    // MAPS, the walk takes in MAPS\A and MAPS\SUB\B and stops at MAPS2.
    if (path.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), path.begin())) {
      break;
    }
    // Only direct children are listed; MAPS\SUB\B is passed over when listing MAPS.
    if (path.size() == folder.size() + 1) {
      entries.push_back({path.back(), node->second.isFolder, node->second.modifiedNs});
    }
  }
  return entries;
}

bool MemoryDrive::WriteFile(const DosComponents& path, std::string_view bytes) {
  // AddFile would make missing folders, so their absence has to be caught here.
  if (refuseWrites_ || path.empty() || !IsFolder(FolderOf(path))) {
    return false;
  }
  return AddFile(path, std::string(bytes));
}

}  // namespace wander::platform

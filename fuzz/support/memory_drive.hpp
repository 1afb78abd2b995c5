// Drive C held in memory for the fuzz targets: folders, files with times, and writing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.hpp"
#include "platform/drive_files.hpp"

namespace wander::fuzzing {

// Every path is a list of upper-case 8.3 components, as the game resolves them; the root always
// exists. Adding a file or folder makes the folders above it.
class MemoryDriveFiles final : public platform::DriveFiles {
 public:
  // Makes the folder and those above it; false when a file stands in the way.
  bool AddFolder(const platform::DosComponents& folder) {
    for (std::size_t depth = 1; depth <= folder.size(); ++depth) {
      platform::DosComponents part(folder.begin(), folder.begin() + depth);
      auto [node, added] = nodes_.try_emplace(part, Node{true, {}, NextTime()});
      if (!added && !node->second.isFolder) {
        return false;
      }
    }
    return true;
  }

  // Adds or replaces a file, modified after everything added before it; false when a folder
  // stands in its place or in the way.
  bool AddFile(const platform::DosComponents& path, std::string bytes) {
    if (path.empty()) {
      return false;
    }
    if (!AddFolder(platform::DosComponents(path.begin(), path.end() - 1))) {
      return false;
    }
    auto node = nodes_.find(path);
    if (node != nodes_.end() && node->second.isFolder) {
      return false;
    }
    nodes_[path] = Node{false, std::move(bytes), NextTime()};
    return true;
  }

  // The bytes of a file, if there is one at the path.
  const std::string* FileBytes(const platform::DosComponents& path) const {
    auto node = nodes_.find(path);
    return node == nodes_.end() || node->second.isFolder ? nullptr : &node->second.bytes;
  }

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override {
    ++opens_;
    if (path.empty()) {
      return {nullptr, platform::OpenRefusal::FileNotFound};
    }
    if (!IsFolder(platform::DosComponents(path.begin(), path.end() - 1))) {
      return {nullptr, platform::OpenRefusal::PathNotFound};
    }
    const std::string* bytes = FileBytes(path);
    if (bytes == nullptr) {
      return {nullptr, platform::OpenRefusal::FileNotFound};
    }
    return {std::make_unique<platform::MemoryByteSource>(*bytes)};
  }

  std::optional<std::vector<platform::FolderEntry>> ListFolder(
      const platform::DosComponents& folder) override {
    if (!IsFolder(folder)) {
      return std::nullopt;
    }
    std::vector<platform::FolderEntry> entries;
    for (const auto& [path, node] : nodes_) {
      if (path.size() == folder.size() + 1 &&
          std::equal(folder.begin(), folder.end(), path.begin())) {
        entries.push_back({path.back(), node.isFolder, node.modifiedNs});
      }
    }
    return entries;
  }

  // How many opens were asked for so far, successful or not.
  std::size_t Opens() const { return opens_; }

  bool WriteFile(const platform::DosComponents& path, std::string_view bytes) override {
    if (path.empty() || !IsFolder(platform::DosComponents(path.begin(), path.end() - 1))) {
      return false;
    }
    return AddFile(path, std::string(bytes));
  }

 private:
  struct Node {
    bool isFolder = false;
    std::string bytes;
    std::int64_t modifiedNs = 0;
  };

  bool IsFolder(const platform::DosComponents& folder) const {
    if (folder.empty()) {
      return true;
    }
    auto node = nodes_.find(folder);
    return node != nodes_.end() && node->second.isFolder;
  }

  // One second later than the last time handed out, so that listings by date keep the order in
  // which files were added.
  std::int64_t NextTime() { return clockNs_ += 1'000'000'000; }

  std::map<platform::DosComponents, Node> nodes_;
  std::size_t opens_ = 0;
  std::int64_t clockNs_ = 946'684'800'000'000'000;  // 2000-01-01
};

}  // namespace wander::fuzzing

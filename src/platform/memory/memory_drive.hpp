// Drive C held in memory: folders, files with modification times, writes, and refusals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_files.hpp"

namespace wander::platform {

// Every path is a list of upper-case 8.3 components, as the game resolves them; the root always
// exists. Adding a file or folder makes the folders above it. Each file added or written is
// modified one second after the one before, so that listings by date keep that order.
class MemoryDrive final : public DriveFiles {
 public:
  // Makes the folder and those above it; false when a file stands in the way.
  bool AddFolder(const DosComponents& folder);
  // Adds or replaces a file; false when a folder stands in its place or a file in the way.
  bool AddFile(const DosComponents& path, std::string bytes);
  // Sets the modification time of a file, in nanoseconds since the epoch, as a world handed over
  // with its times needs; false when there is no file at the path.
  bool SetModified(const DosComponents& path, std::int64_t modifiedNs);
  // As AddFile, the path written with backslashes, as "MAPS\GRASS.MAP".
  bool AddFileAt(std::string_view path, std::string bytes);
  // The file opens, but its first read is refused with the status, as a host may refuse it.
  void RefuseReads(std::string_view path, ReadStatus status);
  // Every write from now on is refused (or allowed again), as on a read-only folder.
  void RefuseWrites(bool refuse) { refuseWrites_ = refuse; }

  // The bytes of a file, if there is one at the path.
  const std::string* FileBytes(const DosComponents& path) const;
  // How many opens were asked for so far, successful or not.
  std::size_t Opens() const { return opens_; }

  OpenOutcome OpenForReading(const DosComponents& path) override;
  // Sorted by name.
  std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) override;
  // Creates or replaces the file; false when its folder is missing or writes are refused.
  bool WriteFile(const DosComponents& path, std::string_view bytes) override;

 private:
  struct Node {
    bool isFolder = false;
    std::string bytes;
    std::int64_t modifiedNs = 0;
    std::optional<ReadStatus> refusal;
  };

  bool IsFolder(const DosComponents& folder) const;
  std::int64_t NextTime() { return clockNs_ += 1'000'000'000; }

  std::map<DosComponents, Node> nodes_;
  std::size_t opens_ = 0;
  bool refuseWrites_ = false;
  std::int64_t clockNs_ = 946'684'800'000'000'000;  // 2000-01-01
};

// The components of a path written with backslashes; empty components are dropped.
DosComponents SplitDosPath(std::string_view path);

}  // namespace wander::platform

// The files of drive C as the host keeps them, addressed by resolved DOS paths.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.hpp"

namespace wander::platform {

// A resolved path below the root of drive C: upper-case 8.3 components, no "." or "..".
using DosComponents = std::vector<std::string>;

// One entry of a folder as the game sees it: only host names that are valid 8.3 names appear.
struct FolderEntry {
  std::string name;  // upper-case 8.3 name, as "GRASS.GRH"
  bool isFolder = false;
  std::int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
};

enum class OpenRefusal {
  None,
  PathNotFound,      // a folder of the path is missing
  FileNotFound,      // the file is missing, or is a folder, or the host refused for another reason
  AccessDenied,      // the host refused access
  SharingViolation,  // another holds a lock on the file
};

struct OpenOutcome {
  std::unique_ptr<ByteSource> source;  // set when the open succeeded
  OpenRefusal refusal = OpenRefusal::None;
};

class DriveFiles {
 public:
  virtual ~DriveFiles() = default;
  // Opens a file for reading only.
  virtual OpenOutcome OpenForReading(const DosComponents& path) = 0;
  // The visible entries of a folder; nullopt when the folder does not exist.
  virtual std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) = 0;
  // The visible entries of a folder whose upper-case names pass wanted; nullopt when the folder
  // does not exist. A drive may then leave the others unlooked at (their times unread).
  virtual std::optional<std::vector<FolderEntry>> ListMatching(
      const DosComponents& folder, const std::function<bool(std::string_view name)>& wanted) {
    std::optional<std::vector<FolderEntry>> entries = ListFolder(folder);
    if (entries) {
      std::erase_if(*entries, [&](const FolderEntry& entry) { return !wanted(entry.name); });
    }
    return entries;
  }
  // Creates or replaces a file with the given bytes; false when the host refuses.
  virtual bool WriteFile(const DosComponents& path, std::string_view bytes) = 0;
  // Where the path is, or would be, on the host, for messages; empty for a drive of no host.
  virtual std::string HostPathOf(const DosComponents&) const { return {}; }
};

// The whole of a file of the drive, for the messages and tools that look at a file as it is;
// nullopt when it cannot be opened or read, or holds more than limit bytes.
inline std::optional<std::string> ReadWholeFile(DriveFiles& drive, const DosComponents& path,
                                                std::size_t limit) {
  OpenOutcome opened = drive.OpenForReading(path);
  if (opened.source == nullptr) {
    return std::nullopt;
  }
  std::string bytes;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    ReadResult read = opened.source->Read(chunk);
    if (read.status != ReadStatus::Ok) {
      return std::nullopt;
    }
    if (read.count == 0) {
      return bytes;
    }
    bytes.append(reinterpret_cast<const char*>(chunk.data()), read.count);
    if (bytes.size() > limit) {
      return std::nullopt;
    }
  }
}

}  // namespace wander::platform

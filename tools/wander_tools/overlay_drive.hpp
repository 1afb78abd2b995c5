// Drive C that reads from the host but keeps every write in memory, so a tool never changes a
// world.
#pragma once

#include <string>

#include "platform/drive_files.hpp"
#include "platform/memory/memory_drive.hpp"

namespace wander::tools {

// Reads go to the files written through this drive first, then to the host drive beneath.
// Listings are the host's alone: a file written here does not appear in them.
class OverlayDrive final : public platform::DriveFiles {
 public:
  explicit OverlayDrive(platform::DriveFiles& below) : below_(below) {}

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override;
  std::optional<std::vector<platform::FolderEntry>> ListFolder(
      const platform::DosComponents& folder) override;
  // Keeps the bytes in memory; true unless a folder of the path is missing on the host.
  bool WriteFile(const platform::DosComponents& path, std::string_view bytes) override;

  // The bytes written to a path, or nullptr when nothing was.
  const std::string* Written(const platform::DosComponents& path) const;

 private:
  platform::DriveFiles& below_;
  platform::MemoryDrive written_;
};

}  // namespace wander::tools

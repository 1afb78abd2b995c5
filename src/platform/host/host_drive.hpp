// A host folder serving as drive C.
#pragma once

#include <filesystem>

#include "platform/drive_files.hpp"

namespace wander::platform {

// Drive C backed by a host folder. Each DOS component is matched case-insensitively against the
// host entries of its folder; host names that are not valid 8.3 names are invisible. No DOS
// path can reach a host file outside the root folder.
class HostDriveFiles final : public DriveFiles {
 public:
  explicit HostDriveFiles(std::filesystem::path root);

  OpenOutcome OpenForReading(const DosComponents& path) override;
  std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) override;
  bool WriteFile(const DosComponents& path, std::string_view bytes) override;

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace wander::platform

// Drive C made of one game folder: C:\GD\WANDER is a host folder, and nothing else is there.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/host/host_drive.hpp"

namespace wander::platform {

// For a world kept in a folder of its own: the drive holds only the folder GD, which holds only
// the folder WANDER, which is the host folder. Paths elsewhere on the drive do not exist.
class GameFolderDrive final : public DriveFiles {
 public:
  explicit GameFolderDrive(std::filesystem::path gameFolder) : game_(std::move(gameFolder)) {}

  OpenOutcome OpenForReading(const DosComponents& path) override;
  std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) override;
  std::optional<std::vector<FolderEntry>> ListMatching(
      const DosComponents& folder,
      const std::function<bool(std::string_view name)>& wanted) override;
  bool WriteFile(const DosComponents& path, std::string_view bytes) override;
  std::string HostPathOf(const DosComponents& path) const override;

 private:
  HostDriveFiles game_;
};

// Drive C on the host: the folder driveRoot, or, if gameFolder is set, a drive that holds only
// GD\WANDER, which is gameFolder.
std::unique_ptr<DriveFiles> MakeHostDrive(const std::filesystem::path& driveRoot,
                                          const std::filesystem::path& gameFolder);

}  // namespace wander::platform

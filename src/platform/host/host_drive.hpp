// A host folder serving as drive C.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/drive_files.hpp"

namespace wander::platform {

// Drive C backed by a host folder. Each DOS component is matched case-insensitively (ASCII
// letters only) against the host entries of its folder; host names that are not valid 8.3
// names, and entries that are neither regular files nor folders, are invisible. When several
// host names match one DOS name ("Grass.grh" and "GRASS.GRH"), the byte-wise smallest host name
// is the one seen, by lookups and listings alike. No DOS path can reach a host file outside the
// root folder: a symbolic link is followed only when its target lies inside the root. A host
// file added, removed or replaced is seen by the very next lookup.
class HostDriveFiles final : public DriveFiles {
 public:
  explicit HostDriveFiles(std::filesystem::path root);
  ~HostDriveFiles() override;
  HostDriveFiles(const HostDriveFiles&) = delete;
  HostDriveFiles& operator=(const HostDriveFiles&) = delete;

  OpenOutcome OpenForReading(const DosComponents& path) override;
  // Names upper-cased, sorted by name.
  std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) override;
  // Replaces the host file the name matches, or creates one named exactly as the DOS name.
  bool WriteFile(const DosComponents& path, std::string_view bytes) override;

  const std::filesystem::path& Root() const { return root_; }

  class FolderCache;

 private:
  std::filesystem::path root_;
  std::unique_ptr<FolderCache> cache_;
};

// Whether a host name is a valid 8.3 name that the name rules leave unchanged: one to eight
// bytes, optionally a dot and one to three bytes; no blank, control byte, wildcard, separator
// or any of "\"+,:;<=>[]|".
bool IsVisibleDosName(std::string_view hostName);

}  // namespace wander::platform

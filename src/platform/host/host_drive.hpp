// A host folder serving as drive C.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/dos_name_rule.hpp"
#include "platform/drive_files.hpp"

namespace wander::platform {

class FolderCache;

// Drive C backed by a host folder. Each DOS component is matched case-insensitively (ASCII
// letters only) against the host entries of its folder; host names that are not valid 8.3
// names, and entries that are neither regular files nor folders, are invisible. When several
// host names match one DOS name ("Grass.grh" and "GRASS.GRH"), the byte-wise smallest host name
// is the one seen, by lookups and listings alike. No DOS path can reach a host file outside the
// root folder: names are looked up folder by folder through descriptors, and a symbolic link is
// followed only when its target lies inside the root. A host file added, removed or replaced is
// seen by the very next lookup.
class HostDriveFiles final : public DriveFiles {
 public:
  // root: the host folder; a relative one is taken from the current folder now, once.
  explicit HostDriveFiles(std::filesystem::path root);
  ~HostDriveFiles() override;
  HostDriveFiles(const HostDriveFiles&) = delete;
  HostDriveFiles& operator=(const HostDriveFiles&) = delete;

  OpenOutcome OpenForReading(const DosComponents& path) override;
  // Names upper-cased, sorted by name.
  std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) override;
  // As ListFolder; only the entries wanted are looked at for their times.
  std::optional<std::vector<FolderEntry>> ListMatching(
      const DosComponents& folder,
      const std::function<bool(std::string_view name)>& wanted) override;
  // Writes the file whole under a scratch name and renames it over the host entry the name
  // matches (a link itself, never what it leads to), or to the DOS name as it stands; refused
  // when a host entry the drive does not show has that very name. A write that fails leaves the
  // old file as it was.
  bool WriteFile(const DosComponents& path, std::string_view bytes) override;

  // The host entries the components match, as far as they exist, then the DOS names as they
  // stand (host_path_of.cpp).
  std::string HostPathOf(const DosComponents& path) const override;

  const std::filesystem::path& Root() const { return root_; }

 private:
  OpenOutcome OpenOnce(const DosComponents& path, bool mayTrust);

  std::filesystem::path root_;
  std::unique_ptr<FolderCache> cache_;
};

}  // namespace wander::platform

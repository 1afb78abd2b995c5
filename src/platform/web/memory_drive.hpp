// Drive C held in memory: the files of a world handed over by the page, with their times.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/drive_files.hpp"

namespace wander::platform::web {

// Files and folders addressed by their upper-case 8.3 components. Files come in under host
// names below the root ("gd/wander/tiles/grass.grh"), as a folder chosen in the browser or an
// archive names them; a name that is not a valid 8.3 name hides the file, as on a host folder,
// and when two host names give one DOS name the byte-wise smallest is the one kept. Writes
// replace or add files in memory.
class MemoryDrive final : public DriveFiles {
 public:
  // Adds a file by its host path, "/" between components; modifiedNs: nanoseconds since the
  // epoch. Returns false when the file is hidden by its name or a folder stands in its way.
  bool AddFile(std::string_view hostPath, std::string bytes, std::int64_t modifiedNs);
  // Forgets every file and folder.
  void Clear();

  OpenOutcome OpenForReading(const DosComponents& path) override;
  std::optional<std::vector<FolderEntry>> ListFolder(const DosComponents& folder) override;
  // Creates or replaces the file, timed now; false when its folder does not exist or a folder
  // has the name.
  bool WriteFile(const DosComponents& path, std::string_view bytes) override;

 private:
  struct File {
    std::string hostName;
    std::string bytes;
    std::int64_t modifiedNs = 0;
  };
  bool FolderExists(const DosComponents& folder) const;

  std::map<DosComponents, File> files_;
  std::set<DosComponents> folders_;
};

}  // namespace wander::platform::web

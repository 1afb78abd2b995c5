// Drive C that keeps writes in memory.
#include "overlay_drive.hpp"

namespace wander::tools {

platform::OpenOutcome OverlayDrive::OpenForReading(const platform::DosComponents& path) {
  // A path written through this drive hides the host's file of the same path, so what a tool has
  // written is what it reads back.
  if (const std::string* bytes = Written(path)) {
    return {std::make_unique<platform::MemoryByteSource>(*bytes), platform::OpenRefusal::None};
  }
  return below_.OpenForReading(path);
}

std::optional<std::vector<platform::FolderEntry>> OverlayDrive::ListFolder(
    const platform::DosComponents& folder) {
  return below_.ListFolder(folder);
}

bool OverlayDrive::WriteFile(const platform::DosComponents& path, std::string_view bytes) {
  // This comes before the folder is cut off below: an empty path has no last component for end() -
  // 1 to drop.
  if (path.empty()) {
    return false;
  }
  platform::DosComponents folder(path.begin(), path.end() - 1);
  // The host's listing serves as the test that the folder exists; a folder missing there refuses
  // the write and nothing is kept.
  if (!below_.ListFolder(folder)) {
    return false;
  }
  return written_.AddFile(path, std::string(bytes));
}

const std::string* OverlayDrive::Written(const platform::DosComponents& path) const {
  return written_.FileBytes(path);
}

}  // namespace wander::tools

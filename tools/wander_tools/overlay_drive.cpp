// Drive C that keeps writes in memory.
#include "overlay_drive.hpp"

namespace wander::tools {

platform::OpenOutcome OverlayDrive::OpenForReading(const platform::DosComponents& path) {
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
  if (path.empty()) {
    return false;
  }
  platform::DosComponents folder(path.begin(), path.end() - 1);
  if (!below_.ListFolder(folder)) {
    return false;
  }
  written_[path] = std::string(bytes);
  return true;
}

const std::string* OverlayDrive::Written(const platform::DosComponents& path) const {
  auto found = written_.find(path);
  return found != written_.end() ? &found->second : nullptr;
}

}  // namespace wander::tools

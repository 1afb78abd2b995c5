// Drive C made of one game folder.
#include "platform/host/game_folder_drive.hpp"

namespace wander::platform {

namespace {

// Places one host folder two levels down a DOS drive that holds nothing else. Each override first
// tests whether the path lies under that place; if it does, the leading components are cut off and
// game_ answers for the rest. Other paths never reach game_, so listings there come from constants
// and writes are refused.
const DosComponents GameFolderPath = {"GD", "WANDER"};

// Whether the path lies below C:\GD\WANDER (the folder itself included when folderToo).
bool BelowGameFolder(const DosComponents& path, bool folderToo) {
  std::size_t needed = GameFolderPath.size() + (folderToo ? 0 : 1);
  // The size test must come first: std::equal reads as many components of path as GameFolderPath
  // has, and would run past the end of a shorter path.
  return path.size() >= needed &&
         std::equal(GameFolderPath.begin(), GameFolderPath.end(), path.begin());
}

// Call only after BelowGameFolder has said yes. GD, WANDER, MAPS becomes MAPS; the game folder
// itself becomes an empty path, which game_ takes as its root.
DosComponents InsideGameFolder(const DosComponents& path) {
  return DosComponents(path.begin() + static_cast<std::ptrdiff_t>(GameFolderPath.size()),
                       path.end());
}

}  // namespace

OpenOutcome GameFolderDrive::OpenForReading(const DosComponents& path) {
  if (BelowGameFolder(path, false)) {
    return game_.OpenForReading(InsideGameFolder(path));
  }
  // C:\GD and C:\GD\WANDER are folders; everything else on the drive is missing.
  bool onTheWay = path.size() <= GameFolderPath.size() &&
                  std::equal(path.begin(), path.end(), GameFolderPath.begin());
  bool parentExists = path.size() <= 1 || (path.size() == 2 && path[0] == "GD");
  OpenOutcome outcome;
  outcome.refusal =
      onTheWay || parentExists ? OpenRefusal::FileNotFound : OpenRefusal::PathNotFound;
  return outcome;
}

std::optional<std::vector<FolderEntry>> GameFolderDrive::ListFolder(const DosComponents& folder) {
  if (BelowGameFolder(folder, true)) {
    return game_.ListFolder(InsideGameFolder(folder));
  }
  if (folder.empty()) {
    return std::vector<FolderEntry>{{"GD", true, 0}};
  }
  if (folder == DosComponents{"GD"}) {
    return std::vector<FolderEntry>{{"WANDER", true, 0}};
  }
  return std::nullopt;
}

std::optional<std::vector<FolderEntry>> GameFolderDrive::ListMatching(
    const DosComponents& folder, const std::function<bool(std::string_view name)>& wanted) {
  if (BelowGameFolder(folder, true)) {
    return game_.ListMatching(InsideGameFolder(folder), wanted);
  }
  return DriveFiles::ListMatching(folder, wanted);
}

bool GameFolderDrive::WriteFile(const DosComponents& path, std::string_view bytes) {
  if (!BelowGameFolder(path, false)) {
    return false;
  }
  return game_.WriteFile(InsideGameFolder(path), bytes);
}

std::string GameFolderDrive::HostPathOf(const DosComponents& path) const {
  return BelowGameFolder(path, true) ? game_.HostPathOf(InsideGameFolder(path)) : std::string();
}

std::unique_ptr<DriveFiles> MakeHostDrive(const std::filesystem::path& driveRoot,
                                          const std::filesystem::path& gameFolder) {
  if (gameFolder.empty()) {
    return std::make_unique<HostDriveFiles>(driveRoot);
  }
  return std::make_unique<GameFolderDrive>(gameFolder);
}

}  // namespace wander::platform

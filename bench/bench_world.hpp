// A game prepared on a copy of the bundled world, and the plain file reads that are its floor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "session/game_instance.hpp"
#include "world/game.hpp"

namespace wander::bench {

// The bundled world's drive C in the build tree.
std::filesystem::path BundledDriveC();

// A copy of a drive folder in a fresh folder under the system's temporary folder, with the
// files' modification times (they give the tile numbers); removed when destroyed.
class DriveCopy {
 public:
  explicit DriveCopy(const std::filesystem::path& from);
  ~DriveCopy();
  DriveCopy(const DriveCopy&) = delete;
  DriveCopy& operator=(const DriveCopy&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The game folder of a drive C folder.
std::filesystem::path GameFolderOf(const std::filesystem::path& driveC);

// Worlds beyond the bundled one, each made on a copy of it.
// Adds count files to the tiles folder that are no tiles, as a world maker's backup copies and an
// editor's swap files are: half of them under 8.3 names the game sees, half under longer ones.
void AddUnrelatedFiles(const std::filesystem::path& driveC, int count);
// Puts count sections of portalsEach portals each, for maps that do not exist, ahead of the
// sections of the portal table.
void AddSectionsAhead(const std::filesystem::path& driveC, int count, int portalsEach);
// Adds portals to the section of the first map, on cells just off its bottom, right and left
// edges, until it holds count; a walk inside the map passes none of them.
void AddPortalsToFirstMap(const std::filesystem::path& driveC, int count);
// The number of portal records in the section of the first map.
int PortalsOfFirstMap(const std::filesystem::path& driveC);

// Drive C that counts the opens for reading and notes their DOS paths while recording is on.
class RecordingDrive final : public platform::DriveFiles {
 public:
  explicit RecordingDrive(platform::DriveFiles& inner) : inner_(inner) {}

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override;
  std::optional<std::vector<platform::FolderEntry>> ListFolder(
      const platform::DosComponents& folder) override {
    return inner_.ListFolder(folder);
  }
  // Passed on as it is, so that the listing looks at only the entries the game asks for.
  std::optional<std::vector<platform::FolderEntry>> ListMatching(
      const platform::DosComponents& folder,
      const std::function<bool(std::string_view name)>& wanted) override {
    return inner_.ListMatching(folder, wanted);
  }
  bool WriteFile(const platform::DosComponents& path, std::string_view bytes) override {
    return inner_.WriteFile(path, bytes);
  }

  std::size_t opens = 0;  // every open, recorded or not
  bool recording = false;
  std::vector<platform::DosComponents> opened;

 private:
  platform::DriveFiles& inner_;
};

// A game on a drive folder after the start-up the game itself goes through: the tile
// catalogue, the graphics mode, the palette, the first map with its portals, the lighting.
// The clock is fixed at noon. With recordStartUp the files start-up opens are recorded.
class PreparedGame {
 public:
  explicit PreparedGame(const std::filesystem::path& driveC, bool recordStartUp = false);

  world::GameContext& Game() { return instance_.Game(); }
  RecordingDrive& Recorder() { return recorder_; }
  // Host paths of the files opened for reading by the call, in order, each as often as it was
  // opened.
  template <typename Call>
  std::vector<std::string> FilesReadBy(Call call) {
    Recorder().opened.clear();
    Recorder().recording = true;
    call();
    Recorder().recording = false;
    return HostPaths(Recorder().opened);
  }
  std::vector<std::string> HostPaths(const std::vector<platform::DosComponents>& paths) const;
  // The host path of one DOS path, as HostPaths gives it.
  std::string HostPath(const platform::DosComponents& path) const;

 private:
  std::filesystem::path root_;
  platform::HostDriveFiles drive_;
  RecordingDrive recorder_;
  platform::DiscardedOutput output_;
  platform::HeadlessPlatform platform_;
  session::GameInstance instance_;
};

// The host file a DOS path names below root, each component matched without regard to letter
// case (the byte-wise smallest host name on ties); empty when one is missing.
std::string HostPathOf(const std::filesystem::path& root, const platform::DosComponents& path);

// Replaces a file by a scratch file renamed over it, as careful editors save, keeping the file's
// modification time (which gives the tile numbers).
void ReplaceFile(const std::filesystem::path& file, const std::string& bytes);

// The bytes of the files together, as they are now.
std::size_t TotalBytes(const std::vector<std::string>& hostPaths);

// The least work of reading files: each folder opened once and kept, each file opened from its
// folder's descriptor, taken in one read (the buffer is larger than any of them) and closed, and
// the pixels of each graphic file (".grh") copied into the frame buffer at successive cells, as
// drawing the tiles does. The files are those of a list of host paths, in its order.
class KeptFolderReads {
 public:
  explicit KeptFolderReads(const std::vector<std::string>& hostPaths);
  ~KeptFolderReads();
  KeptFolderReads(const KeptFolderReads&) = delete;
  KeptFolderReads& operator=(const KeptFolderReads&) = delete;

  // Reads every file once; false when a file could not be opened or was not read whole.
  bool ReadAll(std::span<std::uint8_t> buffer, platform::VideoMemory& video);
  // Closes the folders and opens them again, as a run that starts afresh must.
  void ReopenFolders();
  // The descriptor of a folder of the list, by its host path; -1 when none of the files is in it.
  int FolderOf(const std::string& folder) const;
  std::size_t Files() const { return files_.size(); }

 private:
  struct File {
    int folder = -1;
    std::size_t folderIndex = 0;
    std::string name;
    std::size_t bytes = 0;
    bool graphic = false;
  };
  std::vector<std::string> folderPaths_;
  std::vector<int> folders_;
  std::vector<File> files_;
};

// The least work of a start-up beside its reads: the tiles folder listed through its
// descriptor, each ".grh" tile's time looked up, and the tile list written under a scratch name
// and renamed, in a folder of the floor's own so that the game's watches see nothing of it.
// Returns the tiles found; throws when a call fails.
std::size_t ListTilesAndWriteTileList(int tilesFolder, int outFolder, const std::string& tileList);

}  // namespace wander::bench

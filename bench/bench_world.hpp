// A game prepared on a copy of the bundled world, and the plain file reads that are its floor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// Drive C that notes the DOS paths opened for reading while recording is on.
class RecordingDrive final : public platform::DriveFiles {
 public:
  explicit RecordingDrive(platform::DriveFiles& inner) : inner_(inner) {}

  platform::OpenOutcome OpenForReading(const platform::DosComponents& path) override;
  std::optional<std::vector<platform::FolderEntry>> ListFolder(
      const platform::DosComponents& folder) override {
    return inner_.ListFolder(folder);
  }
  bool WriteFile(const platform::DosComponents& path, std::string_view bytes) override {
    return inner_.WriteFile(path, bytes);
  }

  bool recording = false;
  std::vector<platform::DosComponents> opened;

 private:
  platform::DriveFiles& inner_;
};

// A game on a drive folder after the start-up the game itself goes through: the tile
// catalogue, the graphics mode, the palette, the map "grass" with its portals, the lighting.
// The clock is fixed at noon.
class PreparedGame {
 public:
  explicit PreparedGame(const std::filesystem::path& driveC);

  world::Game& Game() { return instance_.Game(); }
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

// Opens, reads to the end and closes each file with plain host calls; returns the bytes read.
std::size_t ReadFilesPlainly(const std::vector<std::string>& hostPaths,
                             std::span<std::uint8_t> buffer);

// As ReadFilesPlainly, and also copies a 16 x 16 block of each file's bytes into the frame
// buffer at successive cells, as drawing the tiles does.
std::size_t ReadAndCopyPlainly(const std::vector<std::string>& hostPaths,
                               std::span<std::uint8_t> buffer, platform::VideoMemory& video);

}  // namespace wander::bench

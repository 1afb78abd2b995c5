// Checks of the command line made before a run starts.
#include "app/run_checks.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/host/host_drive.hpp"
#include "platform/host/host_file_io.hpp"

namespace wander::app {

namespace fs = std::filesystem;

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Two digits at position at, as a number.
std::optional<int> TwoDigits(const std::string& text, std::size_t at) {
  if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) {
    return std::nullopt;
  }
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

platform::Result<void> CheckDriveC(const fs::path& folder, platform::DriveFiles& drive) {
  std::string quoted = "\"" + folder.string() + "\"";
  if (folder.empty()) {
    return platform::Problem{"--drive-c wants a folder"};
  }
  std::error_code status;
  if (!fs::is_directory(folder, status)) {
    return platform::Problem{"the drive C folder " + quoted + " does not exist or is no folder"};
  }
  // The drive's own view decides: a GD folder the game could change to.
  auto root = drive.ListFolder({});
  bool holdsWorld = false;
  for (const platform::FolderEntry& entry : root.value_or(std::vector<platform::FolderEntry>{})) {
    holdsWorld = holdsWorld || (entry.isFolder && entry.name == "GD");
  }
  if (!holdsWorld) {
    return platform::Problem{"the drive C folder " + quoted +
                             " holds no folder GD, so no world: name the folder that holds "
                             "GD/WANDER, or a world folder with --game-dir"};
  }
  return {};
}

platform::Result<void> CheckGameFolder(const fs::path& folder) {
  std::error_code status;
  if (folder.empty() || !fs::is_directory(folder, status)) {
    return platform::Problem{"the game folder \"" + folder.string() +
                             "\" does not exist or is no folder"};
  }
  // The game writes its tile list into the folder at once: a folder that holds nothing of a
  // world (a home, the root) is refused before that. A world that lacks only some of its
  // files still reaches the game's own report.
  static const std::string WorldFiles[] = {"portal.dat", "maps", "tiles", "colors.pal",
                                           "boundary.lst"};
  for (fs::directory_iterator entry(folder, status), end; !status && entry != end;
       entry.increment(status)) {
    std::string name = entry->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(std::begin(WorldFiles), std::end(WorldFiles), name) != std::end(WorldFiles)) {
      return {};
    }
  }
  return platform::Problem{"the game folder \"" + folder.string() +
                           "\" holds none of a world's files (portal.dat, maps, tiles, "
                           "colors.pal, boundary.lst): name the folder that holds them"};
}

std::optional<platform::TimeOfDay> ParseClock(const std::string& text) {
  if (text.size() != 8 && text.size() != 11) {
    return std::nullopt;
  }
  if (text[2] != ':' || text[5] != ':' || (text.size() == 11 && text[8] != '.')) {
    return std::nullopt;
  }
  std::optional<int> hour = TwoDigits(text, 0);
  std::optional<int> minute = TwoDigits(text, 3);
  std::optional<int> second = TwoDigits(text, 6);
  std::optional<int> hundredths = text.size() == 11 ? TwoDigits(text, 9) : std::optional<int>(0);
  if (!hour || !minute || !second || !hundredths || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  return platform::TimeOfDay{*hour, *minute, *second, *hundredths};
}

platform::Result<void> CheckOutputFiles(const std::string& screenshot, const std::string& stateFile,
                                        const std::string& recordFile) {
  auto normal = [](const std::string& named) {
    std::error_code error;
    fs::path file = fs::absolute(platform::FollowLinks(named), error).lexically_normal();
    fs::path path = fs::weakly_canonical(file, error);
    return error ? file : path;
  };
  auto same = [&](const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
      return false;
    }
    struct stat first {};
    struct stat second {};
    return normal(a) == normal(b) ||
           (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
            first.st_dev == second.st_dev && first.st_ino == second.st_ino);
  };
  if (same(screenshot, stateFile)) {
    return platform::Problem{"--screenshot and --state name the same file \"" + stateFile + "\""};
  }
  for (const auto& [option, other] :
       {std::pair{"--state", stateFile}, {"--screenshot", screenshot}}) {
    if (same(recordFile, other)) {
      return platform::Problem{std::string("--record and ") + option + " name the same file \"" +
                               recordFile + "\""};
    }
  }
  if (recordFile.empty()) {
    return {};
  }
  // The recording is written when the game ends: a name it can never have is said now, so that
  // no game is played in vain.
  fs::path file = platform::FollowLinks(recordFile);
  std::error_code error;
  if (fs::is_directory(file, error)) {
    return platform::Problem{"--record: " + recordFile + " is a folder"};
  }
  fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (!fs::is_directory(folder, error) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
    return platform::Problem{"--record: cannot write into the folder " + folder.string() + " of " +
                             recordFile};
  }
  return {};
}

}  // namespace wander::app

// A world file checked entry by entry and unpacked into a folder of its hash.
#include "app/common/world_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <vector>

#include "app/common/bounded_read.hpp"
#include "app/common/placed_folder.hpp"
#include "app/common/target_folder.hpp"
#include "app/common/world_hash.hpp"
#include "platform/zip/zip_directory.hpp"
#include "platform/zip/zip_entry.hpp"

namespace wander::app {

namespace fs = std::filesystem;
namespace zip = platform::zip;

namespace {

constexpr std::int64_t TicksPerSecond = 10'000'000;  // of 100 ns

struct UnpackedFile {
  std::string path;
  std::string bytes;
  std::int64_t modified100ns = 0;
};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

// An entry's time: its own to 100 ns, or else its DOS date and time, which are local.
std::int64_t EntryTime(const zip::ZipEntry& entry) {
  if (entry.modified100ns) {
    return *entry.modified100ns;
  }
  std::tm local{};
  local.tm_year = 80 + (entry.dosDate >> 9);
  local.tm_mon = ((entry.dosDate >> 5) & 15) - 1;
  local.tm_mday = entry.dosDate & 31;
  local.tm_hour = entry.dosTime >> 11;
  local.tm_min = (entry.dosTime >> 5) & 63;
  local.tm_sec = (entry.dosTime & 31) * 2;
  local.tm_isdst = -1;
  std::time_t seconds = std::mktime(&local);
  return seconds == -1 ? 0 : static_cast<std::int64_t>(seconds) * TicksPerSecond;
}

// The tile file a path of the game folder is ("GRASS.GRH"), or empty: a file of tiles/.
std::string TileName(const std::string& path) {
  std::size_t slash = path.find('/');
  if (slash == std::string::npos || Upper(path.substr(0, slash)) != "TILES" ||
      path.find('/', slash + 1) != std::string::npos) {
    return {};
  }
  return Upper(path.substr(slash + 1));
}

// Tile files' times moved later, as little as needed, until they rise in the tile order; the
// game lists by time, so the listing then gives that order whatever the times were.
void FollowTileOrder(std::vector<UnpackedFile>& files, const std::vector<std::string>& order) {
  std::map<std::string, UnpackedFile*> tiles;
  for (UnpackedFile& file : files) {
    if (std::string name = TileName(file.path); !name.empty()) {
      tiles.emplace(name, &file);
    }
  }
  std::optional<std::int64_t> previous;
  for (const std::string& name : order) {
    auto found = tiles.find(Upper(name));
    if (found == tiles.end()) {
      continue;
    }
    std::int64_t& time = found->second->modified100ns;
    if (previous && time <= *previous) {
      time = *previous + TicksPerSecond;
    }
    previous = time;
  }
}

// Sets a file's modification (and access) time, to 100 ns; false when the host refuses.
bool SetTime(const fs::path& file, std::int64_t modified100ns) {
  std::int64_t seconds = modified100ns / TicksPerSecond;
  std::int64_t rest = modified100ns % TicksPerSecond;
  if (rest < 0) {
    rest += TicksPerSecond;
    --seconds;
  }
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = static_cast<long>(rest * 100);
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::int64_t> TimeOf(const fs::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * TicksPerSecond +
         status.st_mtim.tv_nsec / 100;
}

// Writes the files into the scratch folder, each with its time; throws on a failure.
void Unpack(const std::vector<UnpackedFile>& files, const fs::path& scratch) {
  platform::Result<TargetFolder> folder = TargetFolder::Open(scratch);
  auto fail = [&scratch](const std::string& reason) {
    throw fs::filesystem_error(reason, scratch, std::error_code(EIO, std::generic_category()));
  };
  if (!folder) {
    fail(folder.error());
  }
  for (const UnpackedFile& file : files) {
    if (auto written = folder->Write(file.path, file.bytes); !written) {
      fail(written.error());
    }
    if (!SetTime(scratch / file.path, file.modified100ns)) {
      fail("cannot set the time of " + (scratch / file.path).string());
    }
  }
}

// The game files of the archive, world.json aside; the problem when an entry is damaged.
platform::Result<std::vector<UnpackedFile>> ReadEntries(std::string_view archive,
                                                        std::optional<WorldInfo>& info) {
  platform::Result<std::vector<zip::ZipEntry>> entries = zip::ReadZipDirectory(archive);
  if (!entries) {
    return platform::Problem{entries.error()};
  }
  std::vector<UnpackedFile> files;
  for (const zip::ZipEntry& entry : *entries) {
    std::string root = Upper(entry.path);
    bool isInfo = root == Upper(WorldInfoName);
    if (root == Upper(CoverName) || (!isInfo && !IsWorldFile(entry.path))) {
      continue;
    }
    if (entry.path.find('\0') != std::string::npos) {
      return platform::Problem{"an entry's name holds a NUL byte; the archive is damaged"};
    }
    platform::Result<std::string> bytes = zip::ReadZipEntry(archive, entry);
    if (!bytes) {
      return platform::Problem{bytes.error()};
    }
    if (!isInfo) {
      files.push_back({entry.path, std::move(*bytes), EntryTime(entry)});
      continue;
    }
    platform::Result<WorldInfo> read = ParseWorldInfo(*bytes);
    if (!read) {
      return platform::Problem{read.error()};
    }
    info = std::move(*read);
  }
  return files;
}

}  // namespace

platform::Result<OpenedWorldFile> OpenWorldFile(const fs::path& file) {
  auto refuse = [&file](const std::string& reason) {
    return platform::Problem{"the world file " + file.string() + " cannot be played: " + reason};
  };
  platform::Result<std::optional<std::string>> archive =
      ReadBoundedFile(file, zip::MaxArchiveBytes, "the world file");
  if (!archive) {
    return platform::Problem{archive.error()};
  }
  if (!*archive) {
    return platform::Problem{"the world file " + file.string() + " does not exist"};
  }
  OpenedWorldFile opened;
  platform::Result<std::vector<UnpackedFile>> files = ReadEntries(**archive, opened.info);
  if (!files) {
    return refuse(files.error());
  }
  std::vector<WorldHashFile> hashed;
  for (const UnpackedFile& unpacked : *files) {
    hashed.push_back({unpacked.path, unpacked.bytes});
  }
  opened.hash = WorldHash(std::move(hashed));
  if (opened.info && !opened.info->hash.empty() && opened.info->hash != opened.hash) {
    return refuse(
        "its files are not those its world.json names by their hash (changed since "
        "it was packed?); pack it again");
  }
  if (opened.info) {
    FollowTileOrder(*files, opened.info->tileOrder);
  }
  platform::Result<fs::path> data = UserDataFolder();
  if (!data) {
    return platform::Problem{data.error()};
  }
  platform::Result<fs::path> placed = PlaceFolderOnce(
      *data / "worlds", opened.hash, [&](const fs::path& scratch) { Unpack(*files, scratch); });
  if (!placed) {
    return platform::Problem{placed.error()};
  }
  // The same files in another order of times share the folder: their tiles take this order.
  for (const UnpackedFile& unpacked : *files) {
    if (TileName(unpacked.path).empty()) {
      continue;
    }
    fs::path host = *placed / unpacked.path;
    if (TimeOf(host) != unpacked.modified100ns && !SetTime(host, unpacked.modified100ns)) {
      return platform::Problem{"cannot set the time of " + host.string()};
    }
  }
  opened.gameFolder = *placed;
  return opened;
}

}  // namespace wander::app

// A game prepared on a copy of the bundled world, and the plain file reads that are its floor.
#include "bench_world.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "game/game_main.hpp"
#include "runtime/errors.hpp"
#include "world/portal_table.hpp"

namespace wander::bench {

namespace fs = std::filesystem;

std::filesystem::path BundledDriveC() {
  return WANDER_BENCH_DRIVE_C;
}

DriveCopy::DriveCopy(const std::filesystem::path& from) {
  // mkdtemp replaces the X's in this string with the name it chose, so the string must be writable
  // and names the new folder afterwards.
  std::string pattern = (fs::temp_directory_path() / "wander-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
  // The iterator yields a folder before its contents, so each target folder exists by the time
  // files are copied into it.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = path_ / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    // The game writes its own tile list at start-up.
    std::string name = entry.path().filename().string();
    if (name == "TILE.LST" || name == "tile.lst") {
      continue;
    }
    fs::copy_file(entry.path(), target);
    // Set after the copy, since writing the target would stamp it with the current time.
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

DriveCopy::~DriveCopy() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::filesystem::path GameFolderOf(const std::filesystem::path& driveC) {
  return driveC / "gd" / "wander";
}

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

void ReplaceFile(const fs::path& file, const std::string& bytes) {
  std::error_code noTime;
  // Taken before anything is written. When the file does not exist yet, noTime is set and the new
  // file keeps the time of its writing.
  fs::file_time_type time = fs::last_write_time(file, noTime);
  fs::path scratch = file;
  scratch += ".new";
  {
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Buffered bytes may fail to reach the file only now, so the check follows the flush. The
    // block then closes the stream before the time is set, so that no later write can change it.
    if (!out.flush()) {
      throw std::runtime_error("cannot write " + scratch.string());
    }
  }
  if (!noTime) {
    // Set under the scratch name, so the file never appears under its real name with a new time.
    fs::last_write_time(scratch, time);
  }
  fs::rename(scratch, file);
}

namespace {

// The section of the first map in the portal table, under its header line as the bundled world
// writes it: where its body starts and where its terminator line starts.
std::pair<std::size_t, std::size_t> FirstMapSection(const std::string& table) {
  const std::string headerLine = std::string("//") + world::StartMap + "\r\n";
  std::size_t header = table.find(headerLine);
  if (header == std::string::npos) {
    throw std::runtime_error("the portal table has no section for the first map");
  }
  std::size_t body = header + headerLine.size();
  std::size_t end = table.find("\\\\", body);
  if (end == std::string::npos) {
    throw std::runtime_error("the section of the first map has no end");
  }
  // Steps back from the two backslashes to the line break before them and past it. In an empty
  // section that is the header's own line break, so the end equals the body's start.
  return {body, table.rfind("\r\n", end) + 2};
}

}  // namespace

// The names cycle by i % 4: B00000.BAK, tile-00001.grh.orig, .t00002.grh.swp, T00003.GR~. None has
// .grh as its last four characters, so EndsWithGrh refuses them all.
void AddUnrelatedFiles(const std::filesystem::path& driveC, int count) {
  fs::path tiles = GameFolderOf(driveC) / "tiles";
  const std::string bytes(300, 'x');
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", i);
    // Backups under 8.3 names, a tool's saved copies, editors' swap and backup files.
    static const char* const patterns[] = {"B%s.BAK", "tile-%s.grh.orig", ".t%s.grh.swp",
                                           "T%s.GR~"};
    char name[64];
    std::snprintf(name, sizeof name, patterns[i % 4], number);
    std::ofstream(tiles / name, std::ios::binary) << bytes;
  }
}

void AddSectionsAhead(const std::filesystem::path& driveC, int count, int portalsEach) {
  fs::path file = GameFolderOf(driveC) / "portal.dat";
  std::string ahead;
  for (int section = 0; section < count; ++section) {
    ahead += "Portals of a map still to be made\r\n//zz" + std::to_string(section) + "\r\n";
    for (int portal = 0; portal < portalsEach; ++portal) {
      // One record takes four lines: row, column, target and action. The target is the next
      // section's name, and the last section wraps round: with 300 sections, zz299 leads to zz0.
      ahead += std::to_string(portal % world::MapRows) + "\r\n" +
               std::to_string(portal % world::MapColumns) + "\r\nzz" +
               std::to_string((section + 1) % count) + "\r\nSTAYX+" + std::to_string(portal % 3) +
               "\r\n";
    }
    ahead += "\\\\\r\n\r\n";
  }
  // The old table is read in full before ReplaceFile starts, and its bytes follow the new sections
  // unchanged.
  ReplaceFile(file, ahead + ReadWhole(file));
}

int PortalsOfFirstMap(const std::filesystem::path& driveC) {
  std::string table = ReadWhole(GameFolderOf(driveC) / "portal.dat");
  auto [body, end] = FirstMapSection(table);
  int lines = 0;
  // Each step lands just past the next line break. The section's end also lies just past one, so
  // the loop stops exactly there; an empty section counts no lines.
  for (std::size_t at = body; at < end; at = table.find("\r\n", at) + 2) {
    ++lines;
  }
  return lines / world::PortalRecordFields;
}

void AddPortalsToFirstMap(const std::filesystem::path& driveC, int count) {
  fs::path file = GameFolderOf(driveC) / "portal.dat";
  std::string table = ReadWhole(file);
  std::string added;
  // Counting starts at the portals already present, so count is a total, not an addition. When the
  // section already holds that many, nothing is added.
  for (int portal = PortalsOfFirstMap(driveC); portal < count; ++portal) {
    // Cycles through the cells just below the bottom edge, then those just right and just left
    // of the grid.
    constexpr int Below = world::MapColumns;
    constexpr int Right = world::MapRows;
    // For a grid of 20 columns and 12 rows the cycle would be 44 cells: portal 19 gives row 12,
    // column 19; portal 20 gives row 0, column 20; portal 32 gives row 0, column -1; portal 44
    // starts over.
    int cell = portal % (Below + 2 * world::MapRows);
    int row = cell < Below ? world::MapRows : (cell - Below) % world::MapRows;
    int col = cell < Below ? cell : cell < Below + Right ? world::MapColumns : -1;
    added += std::to_string(row) + "\r\n" + std::to_string(col) + "\r\nwoods\r\nNOSTAY\r\n";
  }
  // Inserted just before the terminator line, so the new records come after the section's own.
  table.insert(FirstMapSection(table).second, added);
  ReplaceFile(file, table);
}

platform::OpenOutcome RecordingDrive::OpenForReading(const platform::DosComponents& path) {
  // Counted before the open is tried, so a failed open counts too, and its path is recorded as
  // well.
  ++opens;
  if (recording) {
    opened.push_back(path);
  }
  return inner_.OpenForReading(path);
}

namespace {

// Changes only ASCII letters, whatever the locale; other bytes stay as they are.
std::string UpperCase(std::string name) {
  for (char& byte : name) {
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return name;
}

}  // namespace

// The members are built in the order the class declares them, since the recorder refers to the
// drive and the platform is given the recorder and the output. Reordering them would hand out
// references to objects not yet built.
PreparedGame::PreparedGame(const std::filesystem::path& driveC, bool recordStartUp)
    : root_(driveC),
      drive_(driveC),
      recorder_(drive_),
      platform_(recorder_, output_),
      instance_(platform_) {
  recorder_.recording = recordStartUp;
  {
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    game::StartUp(instance_.Game());
  }
  // Only the noting of paths stops here; opens goes on from the start-up's count, so callers
  // compare differences or allow for it.
  recorder_.recording = false;
}

std::vector<std::string> PreparedGame::HostPaths(
    const std::vector<platform::DosComponents>& paths) const {
  // Many paths are the same file again: each is looked up once.
  std::map<platform::DosComponents, std::string> known;
  std::vector<std::string> hostPaths;
  for (const platform::DosComponents& path : paths) {
    auto found = known.find(path);
    if (found == known.end()) {
      found = known.emplace(path, HostPath(path)).first;
    }
    hostPaths.push_back(found->second);
  }
  return hostPaths;
}

std::string PreparedGame::HostPath(const platform::DosComponents& path) const {
  std::string host = HostPathOf(root_, path);
  if (host.empty()) {
    throw std::runtime_error("a file the game read cannot be found again");
  }
  return host;
}

// Only the host names are folded to upper case, so the components must already be in upper case to
// match.
std::string HostPathOf(const std::filesystem::path& root, const platform::DosComponents& path) {
  fs::path folder = root;
  for (const std::string& component : path) {
    std::string best;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      // Folder listings come in no fixed order, so taking the smallest name makes the choice
      // repeatable: of TILES and tiles, TILES wins.
      if (UpperCase(name) == component && (best.empty() || name < best)) {
        best = name;
      }
    }
    if (best.empty()) {
      return {};
    }
    folder /= best;
  }
  return folder.string();
}

// A path listed twice is counted twice; a file that is gone makes file_size throw.
std::size_t TotalBytes(const std::vector<std::string>& hostPaths) {
  std::size_t total = 0;
  for (const std::string& hostPath : hostPaths) {
    total += fs::file_size(hostPath);
  }
  return total;
}

namespace {

bool EndsWithGrh(std::string_view name) {
  // The size test leaves out a file named just ".grh".
  return name.size() > 4 && UpperCase(std::string(name.substr(name.size() - 4))) == ".GRH";
}

}  // namespace

KeptFolderReads::KeptFolderReads(const std::vector<std::string>& hostPaths) {
  for (const std::string& hostPath : hostPaths) {
    fs::path path(hostPath);
    std::string folder = path.parent_path().string();
    auto known = std::find(folderPaths_.begin(), folderPaths_.end(), folder);
    if (known == folderPaths_.end()) {
      int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (descriptor < 0) {
        throw std::runtime_error("cannot open the folder " + folder);
      }
      folderPaths_.push_back(folder);
      folders_.push_back(descriptor);
      // push_back may have moved the vector's contents, so the iterator is taken anew.
      known = folderPaths_.end() - 1;
    }
    std::string name = path.filename().string();
    auto index = static_cast<std::size_t>(known - folderPaths_.begin());
    // The size is fixed here and ReadAll compares against it, so a file may be replaced later only
    // by one of the same length.
    files_.push_back({folders_[index], index, name, static_cast<std::size_t>(fs::file_size(path)),
                      EndsWithGrh(name)});
  }
}

KeptFolderReads::~KeptFolderReads() {
  for (int descriptor : folders_) {
    ::close(descriptor);
  }
}

void KeptFolderReads::ReopenFolders() {
  for (std::size_t n = 0; n < folders_.size(); ++n) {
    ::close(folders_[n]);
    folders_[n] = ::open(folderPaths_[n].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  for (File& file : files_) {
    // A reopened folder may get another descriptor number, so each file's copy is refreshed. A
    // number obtained earlier from FolderOf is stale as well and must be asked for again.
    file.folder = folders_[file.folderIndex];
  }
}

int KeptFolderReads::FolderOf(const std::string& folder) const {
  // Compared as text, so the folder must be spelled as parent_path gives it, without a trailing
  // slash.
  auto known = std::find(folderPaths_.begin(), folderPaths_.end(), folder);
  return known == folderPaths_.end()
             ? -1
             : folders_[static_cast<std::size_t>(known - folderPaths_.begin())];
}

bool KeptFolderReads::ReadAll(std::span<std::uint8_t> buffer, platform::VideoMemory& video) {
  constexpr int Tile = world::TileSize;
  // The pixels follow the 7-byte file header and the 4-byte picture header.
  constexpr std::size_t PixelsAt = 11;
  bool whole = true;
  int cell = 0;
  for (const File& file : files_) {
    int descriptor = ::openat(file.folder, file.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      return false;
    }
    ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    ::close(descriptor);
    // The buffer must be strictly larger than the file: the spare room lets a file that has grown
    // show up as a longer count.
    whole = whole && count >= 0 && static_cast<std::size_t>(count) == file.bytes &&
            file.bytes < buffer.size();
    // Files skipped here take up no cell, so the tiles stay adjacent on the screen.
    if (!file.graphic || file.bytes < PixelsAt + Tile * Tile) {
      continue;
    }
    int x = cell % world::MapColumns * Tile;
    // Wraps to the top row once the grid is full, which keeps a list of more tiles than one map
    // holds inside the frame buffer.
    int y = cell / world::MapColumns % world::MapRows * Tile;
    ++cell;
    for (int row = 0; row < Tile; ++row) {
      // Rows lie end to end in the file but ScreenWidth bytes apart in the frame buffer, hence a
      // copy per row.
      std::memcpy(
          &video.frameBuffer[static_cast<std::size_t>((y + row) * platform::ScreenWidth + x)],
          &buffer[PixelsAt + static_cast<std::size_t>(row * Tile)], Tile);
    }
  }
  return whole;
}

std::size_t ListTilesAndWriteTileList(int tilesFolder, int outFolder, const std::string& tileList) {
  // The descriptor is kept between calls and stands at the end after a listing; without the rewind
  // the next call would find no entries.
  if (::lseek(tilesFolder, 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot list the tiles");
  }
  static char listing[1 << 20];
  std::size_t tiles = 0;
  for (;;) {
    // Returns as many entries as fit in the buffer, and zero once the folder is exhausted.
    ssize_t count = ::getdents64(tilesFolder, listing, sizeof listing);
    if (count < 0) {
      throw std::runtime_error("cannot list the tiles");
    }
    if (count == 0) {
      break;
    }
    for (ssize_t at = 0; at < count;) {
      const auto* item = reinterpret_cast<const dirent64*>(listing + at);
      // Entries vary in length, so each one's own length leads to the next.
      at += item->d_reclen;
      struct stat info {};
      // The name is tested first, so unrelated files cost no status call.
      if (EndsWithGrh(item->d_name) &&
          ::fstatat(tilesFolder, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        ++tiles;
      }
    }
  }
  int out = ::openat(outFolder, "tile.lst.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 ||
      ::write(out, tileList.data(), tileList.size()) != static_cast<ssize_t>(tileList.size())) {
    throw std::runtime_error("cannot write the tile list");
  }
  ::close(out);
  // The rename replaces the previous run's list in one step.
  if (::renameat(outFolder, "tile.lst.new", outFolder, "tile.lst") != 0) {
    throw std::runtime_error("cannot rename the tile list");
  }
  return tiles;
}

}  // namespace wander::bench

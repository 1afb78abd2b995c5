// A host folder serving as drive C.
#include "platform/host/host_drive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace wander::platform {

namespace {

constexpr std::size_t MaxBaseLength = 8;
constexpr std::size_t MaxExtensionLength = 3;

bool IsNameByte(char byte) {
  return static_cast<unsigned char>(byte) > 0x20 &&
         std::string_view("\"+,:;<=>[]|*?/\\.").find(byte) == std::string_view::npos;
}

std::string UpperCaseAscii(std::string_view name) {
  std::string upper(name);
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return upper;
}

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return std::nullopt;
  }
  std::string real(resolved);
  std::free(resolved);
  return real;
}

bool IsInside(const std::string& real, const std::string& rootReal) {
  if (real == rootReal) {
    return true;
  }
  std::string prefix = rootReal.ends_with('/') ? rootReal : rootReal + '/';
  return real.starts_with(prefix);
}

// The host path of an entry of a resolved folder with every link resolved, and the information
// of what it leads to; nullopt when it leads nowhere or out of the root. Only a link needs
// resolving: any other entry of a resolved folder is already its own resolved path.
std::optional<std::string> ResolveEntry(int folderDescriptor, const std::string& folder,
                                        const std::string& hostName, const std::string& rootReal,
                                        struct stat& info) {
  if (::fstatat(folderDescriptor, hostName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISLNK(info.st_mode)) {
    return folder.ends_with('/') ? folder + hostName : folder + '/' + hostName;
  }
  std::optional<std::string> real = RealPath(folder + '/' + hostName);
  if (!real || !IsInside(*real, rootReal) || ::stat(real->c_str(), &info) != 0) {
    return std::nullopt;
  }
  return real;
}

// A visible entry of a host folder.
struct HostEntry {
  std::string hostName;  // the name in its folder, as the host spells it
  std::string real;      // the host path with every link resolved; inside the root
  struct stat info {};   // of the resolved path
};

// The visible entries of a host folder by their upper-cased names; nullopt when the folder
// cannot be read. Only entries whose name passes wanted are looked at.
template <typename Wanted>
std::optional<std::map<std::string, HostEntry>> VisibleEntries(const std::string& folder,
                                                               const std::string& rootReal,
                                                               Wanted wanted) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) {
    return std::nullopt;
  }
  std::map<std::string, HostEntry> entries;
  while (const dirent* item = ::readdir(directory)) {
    std::string_view hostName = item->d_name;
    if (!IsVisibleDosName(hostName)) {
      continue;
    }
    std::string dosName = UpperCaseAscii(hostName);
    if (!wanted(dosName)) {
      continue;
    }
    // Of host names that differ only in case, the byte-wise smallest one is seen.
    auto known = entries.find(dosName);
    if (known != entries.end() && known->second.hostName.compare(hostName) < 0) {
      continue;
    }
    HostEntry entry;
    entry.hostName = hostName;
    std::optional<std::string> real =
        ResolveEntry(::dirfd(directory), folder, entry.hostName, rootReal, entry.info);
    if (!real) {
      continue;
    }
    if (!S_ISREG(entry.info.st_mode) && !S_ISDIR(entry.info.st_mode)) {
      continue;
    }
    entry.real = std::move(*real);
    entries.insert_or_assign(std::move(dosName), std::move(entry));
  }
  ::closedir(directory);
  return entries;
}

std::optional<HostEntry> FindEntry(const std::string& folder, const std::string& rootReal,
                                   const std::string& dosName) {
  auto entries =
      VisibleEntries(folder, rootReal, [&](const std::string& name) { return name == dosName; });
  if (!entries || entries->empty()) {
    return std::nullopt;
  }
  return std::move(entries->begin()->second);
}

// The resolved host path of the folder made of the first count components; nullopt when one of
// them is missing or is not a folder.
std::optional<std::string> FindFolder(const std::string& rootReal, const DosComponents& path,
                                      std::size_t count) {
  std::string folder = rootReal;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<HostEntry> entry = FindEntry(folder, rootReal, path[i]);
    if (!entry || !S_ISDIR(entry->info.st_mode)) {
      return std::nullopt;
    }
    folder = std::move(entry->real);
  }
  return folder;
}

OpenRefusal RefusalOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return OpenRefusal::AccessDenied;
    case EAGAIN:
    case ETXTBSY:
      return OpenRefusal::SharingViolation;
    case ENOTDIR:
      return OpenRefusal::PathNotFound;
    default:
      return OpenRefusal::FileNotFound;
  }
}

// A host file read with plain reads, a buffer's worth at a time.
class HostByteSource final : public ByteSource {
 public:
  explicit HostByteSource(int descriptor) : descriptor_(descriptor) {}
  ~HostByteSource() override { ::close(descriptor_); }
  HostByteSource(const HostByteSource&) = delete;
  HostByteSource& operator=(const HostByteSource&) = delete;

  ReadResult Read(std::span<std::uint8_t> buffer) override {
    for (;;) {
      ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
      if (count >= 0) {
        return {static_cast<std::size_t>(count), ReadStatus::Ok};
      }
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN) {
        return {0, ReadStatus::SharingViolation};
      }
      return {0, ReadStatus::AccessDenied};
    }
  }

 private:
  int descriptor_;
};

}  // namespace

// Folders already scanned, each watched through the host's change notifications from before its
// scan on. Any change reported in any of them, or the root path naming another folder, drops
// them all, so that no lookup sees a folder as it was before a change. A folder that holds a
// link is never kept, for the link's target may change where nothing is watched; nor is a folder
// on a file system that might not report every change.
class HostDriveFiles::FolderCache {
 public:
  FolderCache() = default;
  ~FolderCache() { Close(); }
  FolderCache(const FolderCache&) = delete;
  FolderCache& operator=(const FolderCache&) = delete;

  // Readies the cache for one lookup below root: false when it cannot serve it (the host gives no
  // change notifications, or the root does not resolve), and the lookup then scans.
  bool Refresh(const std::filesystem::path& root);
  // The resolved root, after a successful Refresh.
  const std::string& RootReal() const { return rootReal_; }
  // The visible entries of a resolved folder inside the root, by upper-cased name; nullptr when
  // the folder is not kept.
  const std::map<std::string, HostEntry>* Entries(const std::string& folder);

 private:
  struct Folder {
    bool kept = false;
    std::map<std::string, HostEntry> entries;
  };

  void Drop();
  void Close();

  int notifications_ = -1;
  bool unavailable_ = false;
  std::string rootReal_;
  bool ancestorsWatched_ = false;  // the root's own path cannot change unreported
  dev_t rootDevice_ = 0;
  ino_t rootInode_ = 0;
  std::unordered_map<std::string, Folder> folders_;
};

namespace {

// File systems that report every change made on this machine to the folders watched.
bool ReportsEveryChange(const std::string& folder) {
  struct statfs system {};
  if (::statfs(folder.c_str(), &system) != 0) {
    return false;
  }
  switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether a folder holds a link under a name the game could see; true when it cannot be read.
bool HoldsVisibleLink(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) {
    return true;
  }
  bool found = false;
  while (const dirent* item = ::readdir(directory)) {
    if (!IsVisibleDosName(item->d_name)) {
      continue;
    }
    unsigned char type = item->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(directory), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        found = true;
        break;
      }
      type = S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_LNK) {
      found = true;
      break;
    }
  }
  ::closedir(directory);
  return found;
}

// A path looked up through kept folders alone: the host path of the file, or the refusal.
struct Resolved {
  std::string real;
  OpenRefusal refusal = OpenRefusal::None;
};

// As the scanning lookup of OpenForReading decides, from kept folders; nullopt when a folder on
// the way is not kept.
std::optional<Resolved> ResolveKept(HostDriveFiles::FolderCache& cache, const DosComponents& path) {
  if (path.empty()) {
    return Resolved{{}, OpenRefusal::FileNotFound};
  }
  std::string folder = cache.RootReal();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const std::map<std::string, HostEntry>* entries = cache.Entries(folder);
    if (entries == nullptr) {
      return std::nullopt;
    }
    auto found = entries->find(path[i]);
    if (found == entries->end() || !S_ISDIR(found->second.info.st_mode)) {
      return Resolved{{}, OpenRefusal::PathNotFound};
    }
    folder = found->second.real;
  }
  const std::map<std::string, HostEntry>* entries = cache.Entries(folder);
  if (entries == nullptr) {
    return std::nullopt;
  }
  auto found = entries->find(path.back());
  if (found == entries->end() || !S_ISREG(found->second.info.st_mode)) {
    return Resolved{{}, OpenRefusal::FileNotFound};
  }
  return Resolved{found->second.real, OpenRefusal::None};
}

// Opens a resolved host file for reading. Not blocking, not following a link: the entry may have
// changed since it was looked at, and it must still be a regular file.
OpenOutcome OpenResolved(const std::string& real) {
  int descriptor = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    return {nullptr, RefusalOf(errno)};
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return {nullptr, OpenRefusal::FileNotFound};
  }
  // O_NONBLOCK stays set: it changes nothing in reading a regular file.
  return {std::make_unique<HostByteSource>(descriptor)};
}

}  // namespace

bool HostDriveFiles::FolderCache::Refresh(const std::filesystem::path& root) {
  if (unavailable_) {
    return false;
  }
  if (notifications_ < 0) {
    notifications_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifications_ < 0) {
      unavailable_ = true;
      return false;
    }
  }
  // What changed does not matter: any report at all drops every folder.
  alignas(inotify_event) char reports[4096];
  bool changed = false;
  for (;;) {
    ssize_t count = ::read(notifications_, reports, sizeof reports);
    if (count > 0) {
      changed = true;
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    break;
  }
  if (changed) {
    Drop();
  }
  if (!rootReal_.empty() && ancestorsWatched_) {
    return true;
  }
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0) {
    Drop();
    return false;
  }
  if (!rootReal_.empty() && info.st_dev == rootDevice_ && info.st_ino == rootInode_) {
    return true;
  }
  Drop();
  if (notifications_ < 0) {
    return false;
  }
  // A root named by an absolute path without links resolves to that path for as long as none of
  // its folders is renamed, removed or has its permissions changed, and each of them reports
  // that. Watched before the root is resolved, so that a change meanwhile is reported too.
  std::string normal = root.lexically_normal().string();
  while (normal.size() > 1 && normal.ends_with('/')) {
    normal.pop_back();
  }
  bool watched = root.is_absolute();
  for (std::filesystem::path folder = std::filesystem::path(normal).parent_path();
       watched && !folder.empty(); folder = folder.parent_path()) {
    constexpr std::uint32_t SelfChanges =
        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    watched = ::inotify_add_watch(notifications_, folder.c_str(), SelfChanges) >= 0;
    if (folder == folder.root_path()) {
      break;
    }
  }
  std::optional<std::string> real = RealPath(root.string());
  struct stat realInfo {};
  if (!real || ::stat(real->c_str(), &realInfo) != 0 || realInfo.st_dev != info.st_dev ||
      realInfo.st_ino != info.st_ino) {
    return false;
  }
  rootReal_ = std::move(*real);
  rootDevice_ = info.st_dev;
  rootInode_ = info.st_ino;
  ancestorsWatched_ = watched && rootReal_ == normal;
  return true;
}

const std::map<std::string, HostEntry>* HostDriveFiles::FolderCache::Entries(
    const std::string& folder) {
  auto known = folders_.find(folder);
  if (known != folders_.end()) {
    return known->second.kept ? &known->second.entries : nullptr;
  }
  Folder& made = folders_[folder];
  // Watched before it is scanned, so that a change during the scan is reported as well.
  constexpr std::uint32_t Changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_DONT_FOLLOW;
  if (::inotify_add_watch(notifications_, folder.c_str(), Changes) < 0 ||
      !ReportsEveryChange(folder) || HoldsVisibleLink(folder)) {
    return nullptr;
  }
  auto entries = VisibleEntries(folder, rootReal_, [](const std::string&) { return true; });
  if (!entries) {
    return nullptr;
  }
  made.kept = true;
  made.entries = std::move(*entries);
  return &made.entries;
}

void HostDriveFiles::FolderCache::Drop() {
  folders_.clear();
  rootReal_.clear();
  ancestorsWatched_ = false;
  // Closing the notifications removes every watch at once.
  Close();
  notifications_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  unavailable_ = notifications_ < 0;
}

void HostDriveFiles::FolderCache::Close() {
  if (notifications_ >= 0) {
    ::close(notifications_);
    notifications_ = -1;
  }
}

namespace {

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

bool IsVisibleDosName(std::string_view hostName) {
  std::size_t dot = hostName.find('.');
  std::string_view base = hostName.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : hostName.substr(dot + 1);
  if (base.empty() || base.size() > MaxBaseLength || !std::ranges::all_of(base, IsNameByte)) {
    return false;
  }
  if (dot == std::string_view::npos) {
    return true;
  }
  return !extension.empty() && extension.size() <= MaxExtensionLength &&
         std::ranges::all_of(extension, IsNameByte);
}

HostDriveFiles::HostDriveFiles(std::filesystem::path root) : root_(std::move(root)) {
}

HostDriveFiles::~HostDriveFiles() = default;

OpenOutcome HostDriveFiles::OpenForReading(const DosComponents& path) {
  if (cache_ == nullptr) {
    cache_ = std::make_unique<FolderCache>();
  }
  if (cache_->Refresh(root_)) {
    if (std::optional<Resolved> kept = ResolveKept(*cache_, path)) {
      if (kept->refusal != OpenRefusal::None) {
        return {nullptr, kept->refusal};
      }
      return OpenResolved(kept->real);
    }
  }
  std::optional<std::string> rootReal = RealPath(root_.string());
  if (!rootReal) {
    return {nullptr, OpenRefusal::PathNotFound};
  }
  // The root itself is a folder, and a folder is not opened as a file.
  if (path.empty()) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  std::optional<std::string> folder = FindFolder(*rootReal, path, path.size() - 1);
  if (!folder) {
    return {nullptr, OpenRefusal::PathNotFound};
  }
  std::optional<HostEntry> entry = FindEntry(*folder, *rootReal, path.back());
  if (!entry || !S_ISREG(entry->info.st_mode)) {
    return {nullptr, OpenRefusal::FileNotFound};
  }
  return OpenResolved(entry->real);
}

std::optional<std::vector<FolderEntry>> HostDriveFiles::ListFolder(const DosComponents& folder) {
  std::optional<std::string> rootReal = RealPath(root_.string());
  if (!rootReal) {
    return std::nullopt;
  }
  std::optional<std::string> hostFolder = FindFolder(*rootReal, folder, folder.size());
  if (!hostFolder) {
    return std::nullopt;
  }
  auto entries = VisibleEntries(*hostFolder, *rootReal, [](const std::string&) { return true; });
  if (!entries) {
    return std::nullopt;
  }
  std::vector<FolderEntry> listing;
  for (const auto& [name, entry] : *entries) {
    std::int64_t modifiedNs = static_cast<std::int64_t>(entry.info.st_mtim.tv_sec) * 1'000'000'000 +
                              entry.info.st_mtim.tv_nsec;
    listing.push_back({name, S_ISDIR(entry.info.st_mode), modifiedNs});
  }
  return listing;
}

bool HostDriveFiles::WriteFile(const DosComponents& path, std::string_view bytes) {
  std::optional<std::string> rootReal = RealPath(root_.string());
  if (!rootReal || path.empty() || !IsVisibleDosName(path.back())) {
    return false;
  }
  std::optional<std::string> folder = FindFolder(*rootReal, path, path.size() - 1);
  if (!folder) {
    return false;
  }
  std::optional<HostEntry> entry = FindEntry(*folder, *rootReal, path.back());
  if (entry && !S_ISREG(entry->info.st_mode)) {
    return false;
  }
  // A new file takes the DOS name as it stands. O_NOFOLLOW keeps a link that is not visible
  // (one that points out of the root) from being written through.
  std::string target = entry ? entry->real : *folder + '/' + path.back();
  int descriptor =
      ::open(target.c_str(),
             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (descriptor < 0) {
    return false;
  }
  struct stat info {};
  bool written =
      ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && WriteAll(descriptor, bytes);
  return ::close(descriptor) == 0 && written;
}

}  // namespace wander::platform

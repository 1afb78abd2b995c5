// The folders of drive C already walked: their descriptors and entries, kept for as long as the
// host's change notifications report no change to them.
#include "platform/host/host_folder_cache.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// The kernel's rings of asynchronous I/O, where the host has them (the web build's has not).
#if __has_include(<linux/io_uring.h>)
#include <linux/io_uring.h>
#include <sys/syscall.h>
#define WANDER_HAS_IO_URING 1
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace wander::platform {

namespace {

// Far more folders than a world has; beyond them folders are read again at every lookup rather
// than held open.
constexpr std::size_t MaxKeptFolders = 4096;

// The changes that alter which entries a folder has and of what kind, and whether the folder is
// still where it was. Changes of times and rights are left out: the times a listing gives are
// read when it is made, and rights are checked by the host at every open. Asking for them would
// also cost: the host then marks every cached entry of the folder (milliseconds for a folder of
// many thousand names, and more for a crowded folder above the root such as /tmp) and reports
// every change of rights or times among the folder's names.
constexpr std::uint32_t FolderChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t SelfChanges = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// File systems that report every change made on this machine to the folders watched.
bool ReportsEveryChange(int descriptor) {
  struct statfs system {};
  if (::fstatfs(descriptor, &system) != 0) {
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

std::optional<std::string> RealPath(const char* path) {
  char* resolved = ::realpath(path, nullptr);
  if (resolved == nullptr) {
    return std::nullopt;
  }
  std::string real(resolved);
  std::free(resolved);
  return real;
}

std::string ParentPlace(const std::string& place) {
  std::size_t slash = place.rfind('/');
  return slash == std::string::npos ? std::string() : place.substr(0, slash);
}

std::string LastName(const std::string& place) {
  std::size_t slash = place.rfind('/');
  return slash == std::string::npos ? place : place.substr(slash + 1);
}

// Closing the last descriptor of change notifications waits until the kernel has retired its
// watches, a wait shared with every watcher on the machine: half a millisecond, or tens of them
// on a busy machine, at the end of every run. A ring of the kernel's asynchronous I/O that
// holds the descriptor among its files takes that last reference instead, and the kernel tears
// a closed ring down on its own, after the close has returned. Without such rings (an old
// kernel, or one that forbids them) the descriptor is closed as it stands.
void RetireNotifications(UniqueFd notifications) {
  if (!notifications.Valid()) {
    return;
  }
#ifdef WANDER_HAS_IO_URING
  io_uring_params params{};
  UniqueFd ring(static_cast<int>(::syscall(__NR_io_uring_setup, 1, &params)));
  int descriptor = notifications.Get();
  if (ring.Valid()) {
    ::syscall(__NR_io_uring_register, ring.Get(), IORING_REGISTER_FILES, &descriptor, 1);
  }
#endif
  // Ours first, so that the ring's is the last.
  notifications.Reset();
}

}  // namespace

FolderCache::FolderCache(std::filesystem::path root) : root_(std::move(root)) {
}

FolderCache::~FolderCache() {
  RetireNotifications(std::move(notifications_));
}

bool FolderCache::OpenNotifications() {
  if (!notificationsTried_) {
    notificationsTried_ = true;
    notifications_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  }
  return notifications_.Valid();
}

bool FolderCache::Watch(const std::string& place, int descriptor) {
  if (!OpenNotifications() || folders_.size() > MaxKeptFolders) {
    return false;
  }
  // The folder is watched through its descriptor, so it is the very folder opened.
  std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  int watch = ::inotify_add_watch(notifications_.Get(), self.c_str(), FolderChanges);
  if (watch < 0 || ancestorWatches_.contains(watch)) {
    return false;
  }
  watches_[watch] = place;
  return ReportsEveryChange(descriptor);
}

// Every folder above the root, so that a rename or removal among them is reported: a root named
// by an absolute path without links then names the same folder for as long as none is reported.
void FolderCache::WatchAncestors(bool& allWatched) {
  std::string normal = root_.lexically_normal().string();
  while (normal.size() > 1 && normal.ends_with('/')) {
    normal.pop_back();
  }
  allWatched = root_.is_absolute() && OpenNotifications();
  for (std::filesystem::path folder = std::filesystem::path(normal).parent_path();
       allWatched && !folder.empty(); folder = folder.parent_path()) {
    int watch = ::inotify_add_watch(notifications_.Get(), folder.c_str(), SelfChanges);
    allWatched = watch >= 0;
    if (allWatched) {
      ancestorWatches_.insert(watch);
    }
    if (folder == folder.root_path()) {
      break;
    }
  }
  allWatched = allWatched && rootReal_ == normal;
}

int FolderCache::Root() {
  auto known = folders_.find("");
  if (known != folders_.end() && known->second.descriptor.Valid()) {
    if (rootSure_ || rootCheckedInLookup_) {
      return known->second.descriptor.Get();
    }
    rootCheckedInLookup_ = true;
    struct stat info {};
    if (::stat(root_.c_str(), &info) == 0 && info.st_dev == rootDevice_ &&
        info.st_ino == rootInode_) {
      return known->second.descriptor.Get();
    }
  }
  // Only at the first call of a lookup, when nothing of the folders is in use yet.
  rootCheckedInLookup_ = true;
  DropAll();
  // Watched before the root is opened, so that a change meanwhile is reported as well.
  bool ancestorsWatched = false;
  std::optional<std::string> real = RealPath(root_.c_str());
  rootReal_ = real.value_or(std::string());
  WatchAncestors(ancestorsWatched);
  UniqueFd descriptor(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  struct stat realInfo {};
  if (!descriptor.Valid() || !real || ::fstat(descriptor.Get(), &info) != 0 ||
      ::stat(real->c_str(), &realInfo) != 0 || realInfo.st_dev != info.st_dev ||
      realInfo.st_ino != info.st_ino) {
    rootReal_.clear();
    return -1;
  }
  rootDevice_ = info.st_dev;
  rootInode_ = info.st_ino;
  rootSure_ = ancestorsWatched;
  Folder& root = folders_[""];
  root.descriptor = std::move(descriptor);
  root.watched = Watch("", root.descriptor.Get());
  return root.descriptor.Get();
}

int FolderCache::FolderAt(const std::string& place) {
  if (place.empty()) {
    return Root();
  }
  auto known = folders_.find(place);
  if (known != folders_.end() && known->second.descriptor.Valid()) {
    return known->second.descriptor.Get();
  }
  std::string parentPlace = ParentPlace(place);
  int parent = FolderAt(parentPlace);
  if (parent < 0) {
    return -1;
  }
  bool parentWatched = folders_[parentPlace].watched;
  UniqueFd descriptor(::openat(parent, LastName(place).c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!descriptor.Valid()) {
    return -1;
  }
  Folder& folder = folders_[place];
  folder.descriptor = std::move(descriptor);
  folder.watched = parentWatched && Watch(place, folder.descriptor.Get());
  return folder.descriptor.Get();
}

const FolderEntries* FolderCache::EntriesOf(const std::string& place, const std::string* wanted,
                                            const LinkResolver& resolve) {
  int descriptor = FolderAt(place);
  if (descriptor < 0) {
    return nullptr;
  }
  Folder& folder = folders_[place];
  if (folder.scanned &&
      (folder.complete || (wanted != nullptr && folder.entries.contains(*wanted)))) {
    return &folder.entries;
  }
  // A folder that is kept is read whole, once; any other only for the name wanted.
  const std::string* only = folder.watched ? nullptr : wanted;
  std::optional<FolderScan> scan = ScanFolder(descriptor, only, resolve);
  if (!scan) {
    return nullptr;
  }
  folder.entries = std::move(scan->entries);
  folder.spellings = std::move(scan->spellings);
  folder.scanned = true;
  folder.complete = only == nullptr;
  folder.trusted = folder.watched && folder.complete && !scan->holdsLink;
  return &folder.entries;
}

bool FolderCache::Trusted(const std::string& place) const {
  auto known = folders_.find(place);
  return known != folders_.end() && known->second.trusted;
}

bool FolderCache::TakeChanges() {
  if (!notifications_.Valid()) {
    return false;
  }
  alignas(inotify_event) char reports[4096];
  bool changed = false;
  for (;;) {
    ssize_t count = ::read(notifications_.Get(), reports, sizeof reports);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    changed = true;
    ++changes_;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(reports + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0 || ancestorWatches_.contains(event->wd)) {
        DropAll();
        continue;
      }
      auto watched = watches_.find(event->wd);
      if (watched == watches_.end()) {
        continue;
      }
      std::string place = watched->second;
      bool self = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0;
      if ((event->mask & IN_IGNORED) != 0) {
        watches_.erase(watched);
      }
      if (self) {
        DropBelow(place);
        continue;
      }
      // A name of the folder changed: that name alone is looked at again, or, where that cannot
      // tell, the folder is read again.
      auto folder = folders_.find(place);
      if (folder == folders_.end()) {
        continue;
      }
      Folder& changedFolder = folder->second;
      std::string name = event->len > 0 ? std::string(event->name) : std::string();
      if (!changedFolder.trusted || name.empty() ||
          !UpdateScannedName(changedFolder.descriptor.Get(), name, changedFolder.entries,
                             changedFolder.spellings)) {
        changedFolder.scanned = false;
        changedFolder.trusted = false;
      }
    }
  }
  return changed;
}

void FolderCache::EndLookup() {
  rootCheckedInLookup_ = false;
  for (auto folder = folders_.begin(); folder != folders_.end();) {
    if (!folder->second.watched) {
      folder = folders_.erase(folder);
      ++changes_;
      continue;
    }
    if (!folder->second.trusted && folder->second.scanned) {
      folder->second.scanned = false;
      ++changes_;
    }
    ++folder;
  }
}

const std::string* FolderCache::KnownFolder(const DosComponents& path, std::size_t count) const {
  for (const KnownWalk& walk : walks_) {
    if (walk.changes == changes_ && walk.components.size() == count &&
        std::equal(walk.components.begin(), walk.components.end(), path.begin())) {
      return &walk.place;
    }
  }
  return nullptr;
}

void FolderCache::NoteFolder(const DosComponents& path, std::size_t count,
                             const std::string& place) {
  // A few folders are in use at once: the tiles, the hero's pictures, the maps.
  constexpr std::size_t KeptWalks = 4;
  std::erase_if(walks_, [&](const KnownWalk& walk) { return walk.changes != changes_; });
  if (walks_.size() == KeptWalks) {
    walks_.erase(walks_.begin());
  }
  walks_.push_back({DosComponents(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(count)),
                    place, changes_});
}

void FolderCache::DropAll() {
  folders_.clear();
  rootSure_ = false;
  ++changes_;
}

void FolderCache::DropBelow(const std::string& place) {
  if (place.empty()) {
    DropAll();
    return;
  }
  ++changes_;
  folders_.erase(place);
  std::string prefix = place + '/';
  for (auto folder = folders_.lower_bound(prefix);
       folder != folders_.end() && folder->first.starts_with(prefix);) {
    folder = folders_.erase(folder);
  }
}

}  // namespace wander::platform

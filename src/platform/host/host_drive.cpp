// A host folder serving as drive C.
#include "platform/host/host_drive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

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
    std::optional<std::string> real = RealPath(folder + '/' + entry.hostName);
    if (!real || !IsInside(*real, rootReal) || ::stat(real->c_str(), &entry.info) != 0) {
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

OpenOutcome HostDriveFiles::OpenForReading(const DosComponents& path) {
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
  // Not blocking, not following a link: the entry may have changed since it was looked at, and
  // it must still be the same kind of file.
  int descriptor =
      ::open(entry->real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    return {nullptr, RefusalOf(errno)};
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return {nullptr, OpenRefusal::FileNotFound};
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return {std::make_unique<HostByteSource>(descriptor)};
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

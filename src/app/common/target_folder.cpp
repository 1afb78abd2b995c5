// Writing below a folder through descriptors: each folder opened from the one above it, never
// through a link.
#include "app/common/target_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/common/bounded_read.hpp"

namespace wander::app {

namespace {

// The parts of a relative path; none when one of them is empty, "." or "..".
std::optional<std::vector<std::string>> Parts(std::string_view relative) {
  std::vector<std::string> parts;
  // An empty path gives an empty list, which stands for the root itself. "/a" and "a//b" are
  // refused for their empty part, but "a/" gives just "a", since nothing is left after its slash.
  while (!relative.empty()) {
    std::size_t slash = relative.find('/');
    std::string part(relative.substr(0, slash));
    if (part.empty() || part == "." || part == "..") {
      return std::nullopt;
    }
    parts.push_back(std::move(part));
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
  }
  return parts;
}

// The folder part and the name of a relative file path.
std::pair<std::string, std::string> Split(const std::string& relative) {
  // "maps/a.map" gives "maps" and "a.map"; "a.map" gives an empty folder part, which Folder takes
  // as the root.
  std::size_t slash = relative.rfind('/');
  if (slash == std::string::npos) {
    return {std::string(), relative};
  }
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace

platform::Result<TargetFolder> TargetFolder::Open(const std::filesystem::path& root,
                                                  const std::filesystem::path& shown) {
  std::error_code status;
  // The status is not looked at: if the folder could not be made, the open below fails and its
  // errno gives the reason.
  std::filesystem::create_directories(root, status);
  platform::UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.Valid()) {
    return platform::Problem{"cannot write into " + (shown.empty() ? root : shown).string() + ": " +
                             std::strerror(errno)};
  }
  return TargetFolder(root, std::move(descriptor));
}

std::filesystem::path TargetFolder::PathOf(const std::string& relative) const {
  return relative.empty() ? root_ : root_ / relative;
}

// Walks down one part at a time, each opened relative to the descriptor of the folder above. On
// failure the descriptor returned is invalid and errno tells why, so callers must read errno
// before calling anything else.
platform::UniqueFd TargetFolder::Folder(std::string_view relative, bool create) const {
  auto parts = Parts(relative);
  if (!parts) {
    errno = EINVAL;
    return platform::UniqueFd();
  }
  // Works on a duplicate, because the loop replaces this descriptor at each step while descriptor_
  // has to stay open for later calls.
  platform::UniqueFd folder(::dup(descriptor_.Get()));
  for (const std::string& part : *parts) {
    if (!folder.Valid()) {
      break;
    }
    // O_NOFOLLOW guards only the last component of a path, which is why each part gets an openat
    // of its own.
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(folder.Get(), part.c_str(), flags);
    // EEXIST means that another process made the entry after the first openat. The second openat
    // keeps the same flags, so a link or a file put there is still refused.
    if (next < 0 && errno == ENOENT && create &&
        (::mkdirat(folder.Get(), part.c_str(), 0777) == 0 || errno == EEXIST)) {
      next = ::openat(folder.Get(), part.c_str(), flags);
    }
    folder = platform::UniqueFd(next);
  }
  return folder;
}

platform::Problem TargetFolder::Refusal(const std::string& relative, int error) const {
  std::string reason = std::strerror(error);
  if (error == ELOOP || error == ENOTDIR) {
    reason = "a link or a file stands where a folder should be; nothing is written through it";
  }
  return platform::Problem{"cannot write " + PathOf(relative).string() + ": " + reason};
}

platform::Result<void> TargetFolder::Write(const std::string& relative, std::string_view bytes,
                                           const platform::ReplaceOptions& options) const {
  auto [folderPart, name] = Split(relative);
  // Both tests are needed: "maps/" passes Parts but has no file name, while "maps/.." has a name
  // that only Parts refuses.
  if (name.empty() || !Parts(relative)) {
    return Refusal(relative, EINVAL);
  }
  platform::UniqueFd folder = Folder(folderPart, true);
  if (!folder.Valid()) {
    return Refusal(relative, errno);
  }
  // The file is replaced through the open descriptor, so a folder above it that is renamed or
  // swapped for a link meanwhile cannot lead the write elsewhere.
  if (auto written = platform::ReplaceFileAt(folder.Get(), name, bytes, options); !written) {
    return platform::Problem{"cannot write " + PathOf(relative).string() + ": " + written.error()};
  }
  return {};
}

platform::Result<std::optional<std::string>> TargetFolder::Read(const std::string& relative,
                                                                std::size_t maxBytes) const {
  auto [folderPart, name] = Split(relative);
  platform::UniqueFd folder = Folder(folderPart, false);
  if (!folder.Valid()) {
    // A missing folder is answered like a missing file, with an empty optional; a link or a file
    // in a folder's place is a problem.
    if (errno == ENOENT) {
      return std::optional<std::string>{};
    }
    return Refusal(relative, errno);
  }
  return ReadBoundedFileAt(folder.Get(), name, maxBytes, PathOf(relative).string());
}

platform::Result<std::vector<TargetFolder::File>> TargetFolder::Files(
    const std::string& folderPart) const {
  std::vector<File> names;
  platform::UniqueFd folder = Folder(folderPart, false);
  if (!folder.Valid()) {
    if (errno == ENOENT) {
      return names;
    }
    return Refusal(folderPart, errno);
  }
  // The listing owns a descriptor of its own.
  int owned = ::dup(folder.Get());
  // After a successful fdopendir the descriptor belongs to the listing and closedir closes it;
  // after a failed one it is still ours to close.
  DIR* listing = owned < 0 ? nullptr : ::fdopendir(owned);
  if (listing == nullptr) {
    // Saved first, since close may change errno.
    int error = errno;
    if (owned >= 0) {
      ::close(owned);
    }
    return Refusal(folderPart, error);
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    // Looks at the entry itself and not at a link's target, so links, folders, "." and ".." are
    // left out, as is a file that vanished since readdir.
    if (::fstatat(folder.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      names.push_back({entry->d_name, static_cast<std::int64_t>(info.st_mtim.tv_sec),
                       static_cast<long>(info.st_mtim.tv_nsec)});
    }
  }
  ::closedir(listing);
  // readdir promises no order; sorting by name gives callers the same list for the same content.
  std::sort(names.begin(), names.end(),
            [](const File& a, const File& b) { return a.name < b.name; });
  return names;
}

// Succeeds when the file, or a folder on the way to it, is already gone, so a repeated removal
// does no harm.
platform::Result<void> TargetFolder::Remove(const std::string& relative) const {
  auto [folderPart, name] = Split(relative);
  platform::UniqueFd folder = Folder(folderPart, false);
  if (!folder.Valid()) {
    return errno == ENOENT ? platform::Result<void>{} : Refusal(relative, errno);
  }
  // Without AT_REMOVEDIR a folder is refused, and a link is removed itself while its target stays.
  if (::unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    return platform::Problem{"cannot remove " + PathOf(relative).string() + ": " +
                             std::strerror(errno)};
  }
  return {};
}

}  // namespace wander::app

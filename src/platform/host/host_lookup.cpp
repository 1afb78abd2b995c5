// DOS paths of drive C looked up on the host folder by walking folder descriptors.
#include "platform/host/host_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace wander::platform {

namespace {

// As many links in one resolution as the host itself follows.
constexpr int MaxLinks = 40;

std::vector<std::string> SplitPlace(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    std::size_t slash = text.find('/');
    names.emplace_back(text.substr(0, slash));
    if (slash == std::string_view::npos) {
      break;
    }
    text.remove_prefix(slash + 1);
  }
  return names;
}

std::string JoinPlace(const std::vector<std::string>& names) {
  std::string place;
  for (const std::string& name : names) {
    place += place.empty() ? name : '/' + name;
  }
  return place;
}

HostPlace FolderPlace(std::vector<std::string> names) {
  if (names.empty()) {
    return {"", "", EntryKind::Folder};
  }
  std::string name = std::move(names.back());
  names.pop_back();
  return {JoinPlace(names), std::move(name), EntryKind::Folder};
}

std::optional<HostPlace> ResolveLink(FolderCache& cache, const std::string& folderPlace,
                                     const std::string& hostName, int links);

// Where a host path leads, taken from the folder at start (or from the root of the host when it
// is absolute), name by name through descriptors: ".." goes back to the folder walked through,
// and never above the root. nullopt when it leads nowhere or out of the root.
std::optional<HostPlace> ResolveHostPath(FolderCache& cache, const std::string& start,
                                         const std::string& text, int links) {
  if (links > MaxLinks) {
    return std::nullopt;
  }
  std::vector<std::string> folders;
  std::vector<std::string> names;
  if (text.starts_with('/')) {
    // An absolute target counts as inside when the host resolves it below the root; the walk
    // then starts again from the root's descriptor.
    char* resolved = ::realpath(text.c_str(), nullptr);
    if (resolved == nullptr) {
      return std::nullopt;
    }
    std::string real(resolved);
    std::free(resolved);
    const std::string& root = cache.RootReal();
    std::string prefix = root.ends_with('/') ? root : root + '/';
    if (root.empty() || (real != root && !real.starts_with(prefix))) {
      return std::nullopt;
    }
    names = SplitPlace(real == root ? std::string_view() : std::string_view(real).substr(prefix.size()));
  } else {
    folders = SplitPlace(start);
    names = SplitPlace(text);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    bool last = i + 1 == names.size();
    if (name.empty() || name == ".") {
      continue;
    }
    if (name == "..") {
      if (folders.empty()) {
        return std::nullopt;
      }
      folders.pop_back();
      continue;
    }
    std::string place = JoinPlace(folders);
    int folder = cache.FolderAt(place);
    struct stat info {};
    if (folder < 0 || ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    if (S_ISLNK(info.st_mode)) {
      std::optional<HostPlace> target = ResolveLink(cache, place, name, links + 1);
      if (!target || last) {
        return target;
      }
      if (target->kind != EntryKind::Folder) {
        return std::nullopt;
      }
      folders = SplitPlace(FolderPlaceOf(*target));
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      folders.push_back(name);
      continue;
    }
    if (S_ISREG(info.st_mode) && last) {
      return HostPlace{place, name, EntryKind::File};
    }
    return std::nullopt;
  }
  return FolderPlace(std::move(folders));
}

std::optional<HostPlace> ResolveLink(FolderCache& cache, const std::string& folderPlace,
                                     const std::string& hostName, int links) {
  int folder = cache.FolderAt(folderPlace);
  if (folder < 0) {
    return std::nullopt;
  }
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlinkat(folder, hostName.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
    return std::nullopt;
  }
  target.resize(static_cast<std::size_t>(length));
  return ResolveHostPath(cache, folderPlace, target, links);
}

}  // namespace

std::optional<FoundEntry> FindEntry(FolderCache& cache, const std::string& folderPlace,
                                    const std::string& dosName) {
  LinkResolver resolve = [&](const std::string& hostName) {
    return ResolveLink(cache, folderPlace, hostName, 0);
  };
  const FolderEntries* entries = cache.EntriesOf(folderPlace, &dosName, resolve);
  if (entries == nullptr) {
    return std::nullopt;
  }
  auto found = entries->find(dosName);
  if (found == entries->end()) {
    return std::nullopt;
  }
  const HostEntry& entry = found->second;
  if (entry.isLink) {
    return FoundEntry{&entry, entry.target};
  }
  return FoundEntry{&entry, HostPlace{folderPlace, entry.hostName, entry.kind}};
}

const FolderEntries* AllEntries(FolderCache& cache, const std::string& folderPlace) {
  return cache.EntriesOf(folderPlace, nullptr, [&](const std::string& hostName) {
    return ResolveLink(cache, folderPlace, hostName, 0);
  });
}

std::optional<std::string> FindFolder(FolderCache& cache, const DosComponents& path,
                                      std::size_t count) {
  if (cache.Root() < 0) {
    return std::nullopt;
  }
  if (const std::string* known = cache.KnownFolder(path, count)) {
    return *known;
  }
  std::string place;
  bool allTrusted = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<FoundEntry> found = FindEntry(cache, place, path[i]);
    if (!found || found->place.kind != EntryKind::Folder) {
      return std::nullopt;
    }
    allTrusted = allTrusted && cache.Trusted(place);
    place = FolderPlaceOf(found->place);
  }
  // Only a walk that read nothing that may change unreported is taken again without walking.
  if (allTrusted) {
    cache.NoteFolder(path, count, place);
  }
  return place;
}

}  // namespace wander::platform

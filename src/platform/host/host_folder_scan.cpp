// The visible entries of one host folder, read through its descriptor.
#include "platform/host/host_folder_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/dos_name_rule.hpp"

namespace wander::platform {

namespace {

std::string UpperCased(std::string_view name) {
  std::string upper(name);
  for (char& byte : upper) {
    byte = UpperCaseNameByte(byte);
  }
  return upper;
}

// The type of an entry that the listing does not give.
unsigned char TypeOf(int folder, const char* name) {
  struct stat info {};
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return DT_UNKNOWN;
  }
  if (S_ISLNK(info.st_mode)) {
    return DT_LNK;
  }
  if (S_ISDIR(info.st_mode)) {
    return DT_DIR;
  }
  return S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
}

}  // namespace

std::string FolderPlaceOf(const HostPlace& place) {
  if (place.name.empty()) {
    return place.folder;
  }
  return place.folder.empty() ? place.name : place.folder + '/' + place.name;
}

namespace {

// Room for at least one entry of the longest name in every read of the listing.
constexpr std::size_t MinListingRoom = 4096;

// Calls expect(most) with the most entries the listing can hold, then take(name, type) for every
// entry of the folder, read through the folder's own descriptor from its start: no second
// descriptor and no directory stream are made for it. The whole listing is read before the first
// call, so that take may look into the folder again (a link resolved inside it) without moving
// the listing under the entries still to come.
template <typename Expect, typename Take>
bool ForEachEntry(int folder, Expect expect, Take take) {
  if (::lseek(folder, 0, SEEK_SET) != 0) {
    return false;
  }
  // Not cleared before use: the host fills what it gives, and a small folder touches one page.
  std::size_t capacity = 32768;
  std::unique_ptr<char[]> listing(new char[capacity]);
  std::size_t filled = 0;
  for (;;) {
    if (capacity - filled < MinListingRoom) {
      std::unique_ptr<char[]> larger(new char[capacity * 2]);
      std::memcpy(larger.get(), listing.get(), filled);
      listing = std::move(larger);
      capacity *= 2;
    }
    ssize_t count = ::getdents64(folder, reinterpret_cast<dirent64*>(listing.get() + filled),
                                 capacity - filled);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return false;
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  // Every entry takes at least 24 bytes of the listing.
  expect(filled / 24);
  std::size_t at = 0;
  while (at < filled) {
    const auto* item = reinterpret_cast<const dirent64*>(listing.get() + at);
    at += item->d_reclen;
    take(item->d_name, item->d_type);
  }
  return true;
}

}  // namespace

std::optional<FolderScan> ScanFolder(int folder, const std::string* wanted,
                                     const LinkResolver& resolve) {
  FolderScan scan;
  auto expect = [&](std::size_t most) {
    if (wanted == nullptr) {
      scan.entries.reserve(most);
    }
  };
  bool listed = ForEachEntry(folder, expect, [&](const char* name, unsigned char type) {
    std::string_view hostName = name;
    if (!IsVisibleDosName(hostName)) {
      return;
    }
    if (type == DT_UNKNOWN) {
      type = TypeOf(folder, name);
    }
    if (type == DT_LNK) {
      scan.holdsLink = true;
    }
    if (type != DT_REG && type != DT_DIR && type != DT_LNK) {
      return;
    }
    std::string dosName = UpperCased(hostName);
    if (wanted != nullptr && dosName != *wanted) {
      return;
    }
    EntryKind kind = type == DT_DIR ? EntryKind::Folder : EntryKind::File;
    std::optional<HostPlace> target;
    if (type == DT_LNK) {
      target = resolve(std::string(hostName));
      if (!target) {
        return;
      }
    }
    // One look into the entries per name: most names of a folder have one spelling.
    auto [known, added] = scan.entries.try_emplace(std::move(dosName));
    HostEntry& entry = known->second;
    if (!added) {
      // A second spelling of a name. Until a link turns up, the entry is the smallest plain
      // spelling so far, so the spellings of the name are the entry's and this one.
      if (type != DT_LNK && !scan.holdsLink) {
        std::map<std::string, EntryKind>& names = scan.spellings[known->first];
        names.emplace(entry.hostName, entry.kind);
        names.emplace(hostName, kind);
      }
      // Of host names that differ only in case, the byte-wise smallest visible one is seen.
      if (entry.hostName.compare(hostName) < 0) {
        return;
      }
    }
    entry.hostName = hostName;
    entry.kind = target ? target->kind : kind;
    entry.isLink = target.has_value();
    entry.target = target ? std::move(*target) : HostPlace{};
  });
  if (!listed) {
    return std::nullopt;
  }
  if (scan.holdsLink) {
    scan.spellings.clear();
  }
  return scan;
}

bool UpdateScannedName(int folder, const std::string& hostName, FolderEntries& entries,
                       NameSpellings& spellings) {
  if (!IsVisibleDosName(hostName)) {
    return true;
  }
  unsigned char type = TypeOf(folder, hostName.c_str());
  if (type == DT_LNK) {
    return false;
  }
  std::string dosName = UpperCased(hostName);
  // Every plain spelling of the name as the scan and the updates since have left them.
  std::map<std::string, EntryKind> names;
  if (auto several = spellings.find(dosName); several != spellings.end()) {
    names = std::move(several->second);
    spellings.erase(several);
  } else if (auto one = entries.find(dosName); one != entries.end()) {
    names.emplace(one->second.hostName, one->second.kind);
  }
  if (type == DT_REG || type == DT_DIR) {
    names[hostName] = type == DT_DIR ? EntryKind::Folder : EntryKind::File;
  } else {
    names.erase(hostName);
  }
  if (names.empty()) {
    entries.erase(dosName);
    return true;
  }
  // The byte-wise smallest spelling is the one seen.
  HostEntry entry;
  entry.hostName = names.begin()->first;
  entry.kind = names.begin()->second;
  entries.insert_or_assign(dosName, std::move(entry));
  if (names.size() > 1) {
    spellings.emplace(std::move(dosName), std::move(names));
  }
  return true;
}

}  // namespace wander::platform

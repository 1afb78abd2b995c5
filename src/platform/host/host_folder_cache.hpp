// The folders of drive C already walked: their descriptors and entries, kept for as long as the
// host's change notifications report no change to them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/drive_files.hpp"
#include "platform/host/host_folder_scan.hpp"
#include "platform/host/unique_fd.hpp"

namespace wander::platform {

// Folders are named by their place: host names below the root joined by "/", "" for the root.
// Each is opened from its parent's descriptor without following a link, so a descriptor held
// here names a folder that was inside the root when it was opened, whatever is renamed later.
// Folders are watched from the second lookup on. A folder is kept from one lookup to the next
// only when it is watched from before its scan on, lies on a file system that reports every
// change made on this machine, and its parent is kept; its entries are kept only when, in
// addition, none of its visible names is a link (a link's target may change where nothing is
// watched). A lookup reads the notifications after it has opened what it looked for
// (TakeChanges) and looks again when any arrived, so every change made before a lookup started
// is seen by it.
class FolderCache {
 public:
  // root: an absolute host path.
  explicit FolderCache(std::filesystem::path root);
  ~FolderCache();
  FolderCache(const FolderCache&) = delete;
  FolderCache& operator=(const FolderCache&) = delete;

  // The descriptor of the root folder, opened anew when its path may name another folder than
  // before (checked at the first call of a lookup); -1 when it names none.
  int Root();
  // The root with every link resolved, after Root succeeded.
  const std::string& RootReal() const { return rootReal_; }
  // The descriptor of the folder at a place; -1 when there is no such folder.
  int FolderAt(const std::string& place);
  // The entries of the folder at a place (only wanted, if given, unless the folder is kept);
  // nullptr when it cannot be read. Valid until EndLookup.
  const FolderEntries* EntriesOf(const std::string& place, const std::string* wanted,
                                 const LinkResolver& resolve);
  // Whether the entries of the folder at a place were read while it was watched and hold no
  // link: an entry of them is what they say unless TakeChanges reports a change.
  bool Trusted(const std::string& place) const;
  // Reads the notifications that have arrived and drops the folders they name; true when any
  // had arrived.
  bool TakeChanges();
  // The place of the folder that the first count components of a DOS path led to, when a lookup
  // found it through folders whose entries were all trusted and nothing of the cache has changed
  // since; nullptr otherwise. Saves walking the same folders again for every file of a folder.
  const std::string* KnownFolder(const DosComponents& path, std::size_t count) const;
  // Notes what KnownFolder gives, after a walk through trusted folders only.
  void NoteFolder(const DosComponents& path, std::size_t count, const std::string& place);
  // Ends a lookup: forgets what cannot be kept.
  void EndLookup();

 private:
  struct Folder {
    UniqueFd descriptor;
    bool watched = false;  // kept across lookups
    bool scanned = false;  // entries as the folder stands
    bool complete = false;  // entries hold every visible name
    bool trusted = false;  // entries kept across lookups
    FolderEntries entries;
    NameSpellings spellings;
  };

  bool OpenNotifications();
  bool Watch(const std::string& place, int descriptor);
  void WatchAncestors(bool& allWatched);
  void DropAll();
  void DropBelow(const std::string& place);

  // A folder found by a walk, valid while changes_ is what it was then.
  struct KnownWalk {
    DosComponents components;
    std::string place;
    std::uint64_t changes = 0;
  };

  std::filesystem::path root_;
  std::string rootReal_;
  std::uint64_t changes_ = 0;  // counts every change to the folders kept or their entries
  std::vector<KnownWalk> walks_;  // the last few, the oldest first
  bool rootSure_ = false;  // the root's path cannot name another folder unreported
  bool rootCheckedInLookup_ = false;
  dev_t rootDevice_ = 0;
  ino_t rootInode_ = 0;
  UniqueFd notifications_;
  bool notificationsTried_ = false;
  std::map<std::string, Folder> folders_;
  std::unordered_map<int, std::string> watches_;  // watch descriptor to place
  std::unordered_set<int> ancestorWatches_;
};

}  // namespace wander::platform

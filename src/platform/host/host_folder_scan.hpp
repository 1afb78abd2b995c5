// The visible entries of one host folder, read through its descriptor.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace wander::platform {

enum class EntryKind { File, Folder };

// A host entry below the root of drive C: the folder holding it, as host names joined by "/"
// ("" for the root), and its name there. The root itself has an empty folder and name.
struct HostPlace {
  std::string folder;
  std::string name;
  EntryKind kind = EntryKind::File;
};

// The folder a place names, as host names joined by "/".
std::string FolderPlaceOf(const HostPlace& place);

struct HostEntry {
  std::string hostName;  // the name in the folder scanned, as the host spells it
  EntryKind kind = EntryKind::File;
  bool isLink = false;
  HostPlace target;  // for a link: where it leads
};

// By upper-cased name, in no order: a folder of many names is read and looked up often and
// listed seldom, and a listing orders what it takes.
using FolderEntries = std::unordered_map<std::string, HostEntry>;

// In a folder without links, every visible spelling of each name that has more than one, by
// upper-cased name; a name of one spelling is only in the entries.
using NameSpellings = std::unordered_map<std::string, std::map<std::string, EntryKind>>;

struct FolderScan {
  FolderEntries entries;
  NameSpellings spellings;  // empty when the folder holds a link
  bool holdsLink = false;   // some visible name of the folder is a link
};

// Where a link of the folder scanned leads, given its host name; nullopt when it leads nowhere
// or out of the root.
using LinkResolver = std::function<std::optional<HostPlace>(const std::string& hostName)>;

// The visible entries of a folder: host names that are 8.3 names and are regular files, folders
// or links that resolve to one of those inside the root; of names that differ only in letter
// case the byte-wise smallest visible one. The types come from the listing itself: only links
// are resolved, and only entries the listing gives no type for are looked at. With wanted set,
// only that upper-cased name is kept. nullopt when the folder cannot be read.
std::optional<FolderScan> ScanFolder(int folder, const std::string* wanted,
                                     const LinkResolver& resolve);

// Brings a whole scan of a folder without links up to date for one host name of it that was
// reported changed, by looking at that name alone. false when it cannot (the name is a link now)
// and the folder must be read again.
bool UpdateScannedName(int folder, const std::string& hostName, FolderEntries& entries,
                       NameSpellings& spellings);

}  // namespace wander::platform

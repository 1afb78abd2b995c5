// Resolution of DOS file names onto drive C: the name rules and their failures.
#pragma once

#include <optional>
#include <string>

#include "platform/drive_files.hpp"
#include "runtime/errors.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

// A fully resolved name: a drive letter and the upper-case 8.3 components below its root.
struct DosPath {
  char drive = 'C';
  platform::DosComponents components;

  // The name as DOS writes it, as "C:\GD\WANDER\TILE.LST"; the root is "C:\".
  std::string ToString() const;
  bool operator==(const DosPath&) const = default;
};

// The longest resolved name, drive and colon included.
constexpr std::size_t MaxResolvedNameLength = 129;

// The outcome of resolving a name without failing: the path, or the number it fails with.
struct DosNameOutcome {
  std::optional<DosPath> path;
  ErrorNumber failure = ErrorNumber::BadFileName;  // meaningful only when path is empty
};

// How a name's last component may be written.
enum class LastComponent {
  Plain,      // a file name: "*" and "?" break the rules
  Wildcards,  // a pattern of a folder listing: "*" and "?" are allowed
};

// Resolves name by the rules: drive letter and colon, "\" or "/", case folded, "." and "..",
// eight characters before the dot (a dot inserted before a ninth), three after it. A name
// without a leading separator is taken relative to currentFolder when it lies on the same drive,
// relative to the root of its drive otherwise. Empty separators are skipped and a trailing dot
// is dropped ("TILE." is "TILE"). Never fails: the failure is in the outcome.
DosNameOutcome ParseDosName(const Text& name, const DosPath& currentFolder,
                            LastComponent last = LastComponent::Plain);

// ParseDosName for a file name, failing with "Bad file name or number" (empty name) or "Bad
// file name", naming the given operation.
DosPath ResolveDosName(const Text& name, const DosPath& currentFolder,
                       Operation operation = Operation::OpenForInput);

}  // namespace wander::runtime

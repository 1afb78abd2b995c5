// Resolution of DOS file names onto drive C: the name rules and their failures.
#pragma once

#include <string>

#include "platform/drive_files.hpp"
#include "runtime/text.hpp"

namespace wander::runtime {

// A fully resolved name: a drive letter and the upper-case 8.3 components below its root.
struct DosPath {
  char drive = 'C';
  platform::DosComponents components;

  // The name as DOS writes it, as "C:\GD\WANDER\TILE.LST".
  std::string ToString() const;
  bool operator==(const DosPath&) const = default;
};

// Resolves name against the current folder of drive C, by the rules: drive letter, "\" or "/",
// case folded, "." and "..", eight characters before the dot (a dot inserted before a ninth),
// three after it. Fails with "Bad file name or number" (empty name) or "Bad file name".
// The current folder is a resolved path of drive C.
DosPath ResolveDosName(const Text& name, const DosPath& currentFolder);

}  // namespace wander::runtime

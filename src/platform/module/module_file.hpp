// The program's modules: the parts it loads only when a run needs them (the window backend, the
// PNG encoder), found in one place and opened one way.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace wander::platform {

// The module's file: fileName beside the program (a build tree), else in LIBDIR/wander below
// the folder above the program's (installed). The problem, for a module of the kind what
// ("window module"), says it is missing and where it was looked for.
Result<std::filesystem::path> FindModuleFile(const std::string& fileName, const std::string& what);

// Loads the module file, kept loaded to the end of the process, and gives the address of its
// exported function entryName; the problem is the loader's reason, or that the file is no
// module of this game.
Result<void*> LoadModuleEntry(const std::filesystem::path& file, const char* entryName,
                              const std::string& what);

// The table of a module of the kind what: found, loaded, its entry called, and the table
// checked to be of the interface and the build of the program (buildVersion), with no function
// missing (whole, which the table's own kind knows). A Table starts with int interfaceVersion
// and const char* version, in every version of it.
template <typename Table>
Result<const Table*> LoadModuleTable(const char* fileName, const char* entryName,
                                     const std::string& what, int interfaceVersion,
                                     const char* buildVersion, bool (*whole)(const Table&)) {
  auto file = FindModuleFile(fileName, what);
  if (!file) {
    return Problem{file.error()};
  }
  auto entry = LoadModuleEntry(*file, entryName, what);
  if (!entry) {
    return Problem{entry.error()};
  }
  const Table* table = reinterpret_cast<const Table* (*)()>(*entry)();
  if (table == nullptr) {
    return Problem{file->string() + " is no " + what + " of this game"};
  }
  // The version first: a table of another interface may be shorter than this one.
  if (table->interfaceVersion != interfaceVersion ||
      std::strcmp(table->version, buildVersion) != 0) {
    return Problem{file->string() + " comes from another build (version " +
                   std::string(table->version) + ", the program's " + buildVersion +
                   "); install the two together"};
  }
  if (!whole(*table)) {
    return Problem{file->string() + " is no " + what + " of this game"};
  }
  return table;
}

}  // namespace wander::platform

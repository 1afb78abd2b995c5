// Where the window module is and how it is opened: the part of the program's loading of its
// module that knows nothing of the module's table.
#pragma once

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

}  // namespace wander::platform

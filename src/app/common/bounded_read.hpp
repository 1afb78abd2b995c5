// Files the program and the tools read for the user: regular files of a bounded size, read
// without ever blocking on a pipe or a device.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace wander::app {

// The bytes of file, which what names in the problems ("the settings file"): a regular file of
// at most maxBytes (a pipe, a device, a folder or a longer file is refused before anything is
// read from it); an empty optional when no file has the name.
platform::Result<std::optional<std::string>> ReadBoundedFile(const std::filesystem::path& file,
                                                             std::size_t maxBytes,
                                                             const std::string& what);

// The same for the entry name of a folder (a descriptor), never following a link there; shown
// names the file in the problems.
platform::Result<std::optional<std::string>> ReadBoundedFileAt(int folder, const std::string& name,
                                                               std::size_t maxBytes,
                                                               const std::string& shown);

}  // namespace wander::app

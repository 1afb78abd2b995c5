// The files a world's sources or a Tiled project are read from: only regular files inside the
// project's folder, of a bounded size, opened without ever blocking.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/result.hpp"

namespace wander::tools {

// The largest source file read: a text file, a PNG, a file kept verbatim. Any of a world is far
// smaller.
constexpr std::size_t MaxSourceFileBytes = 1024 * 1024;

// Why file may not be read as a part of the project folder, in words to follow its name: it lies
// outside it (an absolute path elsewhere, ".." above it, or a link that leads out of it) or is
// no regular file (a pipe or a device, which would stall the read). Empty when it may be read,
// or when it does not exist, which its reader then says.
std::string OutsideProject(const std::filesystem::path& project, const std::filesystem::path& file);

// The bytes of a regular file of at most MaxSourceFileBytes; an empty optional when no file has
// the name. The problem names the file.
platform::Result<std::optional<std::string>> ReadSourceFile(const std::filesystem::path& file);

// The width and height a PNG file declares in its header, read before any picture is unpacked
// for it; nullopt for a file that is missing, unreadable or no PNG.
std::optional<std::pair<long, long>> PngSize(const std::filesystem::path& file);

}  // namespace wander::tools

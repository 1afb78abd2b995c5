// Files the program and the tools write for the user, written whole.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace wander::app {

// Writes bytes to file whole: under a scratch name in its folder, then renamed, so that the old
// file stays as it was when the write fails. The problem names the file and the host's reason.
platform::Result<void> WriteFileWhole(const std::filesystem::path& file, std::string_view bytes);

}  // namespace wander::app

// The small world "wander-tools new" writes, to start a world of one's own from.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/result.hpp"

namespace wander::tools {

// The source files of the template world: relative path to text.
std::map<std::string, std::string> TemplateFiles();

// Writes the template into a new (or empty) folder, each file whole; the problem says why not.
platform::Result<void> WriteTemplate(const std::filesystem::path& folder);

}  // namespace wander::tools

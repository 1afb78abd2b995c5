// The small world "wander-tools new" writes, to start a world of one's own from.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace wander::tools {

// The source files of the template world: relative path to text.
std::map<std::string, std::string> TemplateFiles();

// Writes the template into a new (or empty) folder; the reason when it cannot, else empty.
std::string WriteTemplate(const std::filesystem::path& folder);

}  // namespace wander::tools

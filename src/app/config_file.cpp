// The settings file, rewritten line by line for the one setting the program remembers itself.
#include "app/config_file.hpp"

#include "app/common/whole_file.hpp"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace wander::app {

namespace {

constexpr const char* NewFileHeader =
    "# Wander's settings; \"man 6 wander\" describes every one. The command line overrides them.\n";

// Whether the line sets key at the top level: "key = value", "key=value", blanks around.
bool SetsKey(const std::string& line, const std::string& key) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
    return false;
  }
  std::size_t after = line.find_first_not_of(" \t", start + key.size());
  return after != std::string::npos && line[after] == '=';
}

bool StartsSection(const std::string& line) {
  std::size_t start = line.find_first_not_of(" \t");
  return start != std::string::npos && line[start] == '[';
}

}  // namespace

platform::Result<void> RememberFullscreen(const std::filesystem::path& file, bool fullscreen) {
  const std::string setting = std::string("fullscreen = ") + (fullscreen ? "true" : "false");
  std::vector<std::string> lines;
  std::error_code status;
  if (std::filesystem::exists(file, status)) {
    std::ifstream stream(file);
    if (!stream) {
      return platform::Problem{"cannot read " + file.string()};
    }
    std::string line;
    while (std::getline(stream, line)) {
      lines.push_back(line);
    }
  } else {
    std::filesystem::create_directories(file.parent_path(), status);
    lines.push_back(std::string(NewFileHeader, std::strlen(NewFileHeader) - 1));
  }
  // The top level ends at the first section; the setting goes there, in place of its old line.
  bool replaced = false;
  std::size_t topLevelEnd = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StartsSection(lines[i])) {
      topLevelEnd = i;
      break;
    }
    if (SetsKey(lines[i], "fullscreen")) {
      lines[i] = setting;
      replaced = true;
    }
  }
  if (!replaced) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(topLevelEnd), setting);
  }
  std::ostringstream text;
  for (const std::string& line : lines) {
    text << line << '\n';
  }
  return WriteFileWhole(file, text.str());
}

}  // namespace wander::app

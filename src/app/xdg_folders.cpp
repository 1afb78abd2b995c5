// The desktop's folders, from the environment and the user-dirs.dirs file.
#include "app/xdg_folders.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace wander::app {

namespace {

// Unset, empty and relative values all give an empty path, which the callers take as "not there"
// before trying their next choice.
std::filesystem::path Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value != '/') {
    return {};  // Only an absolute folder counts.
  }
  return value;
}

std::filesystem::path ConfigFolder() {
  std::filesystem::path folder = Variable("XDG_CONFIG_HOME");
  if (!folder.empty()) {
    return folder;
  }
  std::filesystem::path home = Variable("HOME");
  // Without a home the path stays empty; appending to it would give a ".config" relative to the
  // current folder.
  return home.empty() ? home : home / ".config";
}

// The value of XDG_PICTURES_DIR="..." in user-dirs.dirs, where "$HOME/" stands for the home.
std::filesystem::path PicturesFromUserDirs() {
  std::filesystem::path folder = ConfigFolder();
  std::filesystem::path home = Variable("HOME");
  if (folder.empty()) {
    return {};
  }
  std::ifstream file(folder / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(file, line)) {
    // The size test keeps the quote that ends the key from also passing as the closing one. A line
    // with anything after its closing quote is skipped.
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') {
      continue;
    }
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // Dropping all six characters of "$HOME/" leaves a relative "Pics" to append; with its slash
    // kept, "/Pics" would be absolute and replace home in the join.
    if (value.starts_with("$HOME/") && !home.empty()) {
      return home / value.substr(6);
    }
    if (value.starts_with("/")) {
      return value;
    }
  }
  // Also reached when the file cannot be opened, as the first getline then fails.
  return {};
}

}  // namespace

std::filesystem::path DefaultConfigFile() {
  std::filesystem::path folder = ConfigFolder();
  return folder.empty() ? folder : folder / "wander" / "wander.conf";
}

std::filesystem::path DefaultScreenshotFolder() {
  std::filesystem::path pictures = Variable("XDG_PICTURES_DIR");
  if (pictures.empty()) {
    pictures = PicturesFromUserDirs();
  }
  if (pictures.empty()) {
    std::filesystem::path home = Variable("HOME");
    if (home.empty()) {
      return {};
    }
    pictures = home / "Pictures";
  }
  return pictures / "Wander";
}

}  // namespace wander::app

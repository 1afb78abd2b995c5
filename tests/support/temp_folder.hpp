// A fresh host folder for one test, removed afterwards, with helpers to fill it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace wander::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes a file at a path relative to the folder, making its folders.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
  // Makes a folder (and its parents) relative to the folder.
  std::filesystem::path MakeFolder(std::string_view relative) const;
  // Sets a file's modification time to the given number of seconds after an arbitrary epoch.
  void SetModified(std::string_view relative, int seconds) const;
  // The bytes of a file relative to the folder.
  std::string Read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace wander::testing

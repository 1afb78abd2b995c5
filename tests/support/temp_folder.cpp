// A fresh host folder for one test.
#include "support/temp_folder.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wander::testing {

// mkdtemp makes the folder and replaces the six X in the string itself, so path_ can be taken from
// pattern only after the call. The unique name keeps tests that run at once apart.
TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wander-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // Passed to each call below, since an exception leaving a destructor would end the program. A
  // folder that cannot be removed is left behind.
  std::error_code ignored;
  // Tests may leave folders read-only; give the rights back so the folder can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The rights come before the iterator moves on, so that it can then enter a folder that was
    // closed to it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // The iteration visits what lies below path_ but not path_ itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps line ends as given, and an existing file is replaced.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::filesystem::path TempFolder::MakeFolder(std::string_view relative) const {
  std::filesystem::path folder = path_ / relative;
  std::filesystem::create_directories(folder);
  return folder;
}

void TempFolder::SetModified(std::string_view relative, int seconds) const {
  // 2020-01-01 00:00:00 UTC plus the given seconds.
  timespec times[2] = {};
  // Sets access and modification time alike, in whole seconds: 3 gives 1577836803.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(1577836800) + seconds;
  std::string file = (path_ / relative).string();
  if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the modification time of " + file);
  }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string TempFolder::Read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace wander::testing

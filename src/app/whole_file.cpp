// Files written whole: a scratch file in the same folder, then renamed over the name.
#include "app/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wander::app {

bool WriteFileWhole(const std::filesystem::path& file, const std::string& text,
                    std::string& error) {
  std::string scratch = file.string() + ".XXXXXX";
  int descriptor = mkstemp(scratch.data());
  if (descriptor < 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  fchmod(descriptor, 0644);
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t count = write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      error = "cannot write " + file.string() + ": " + std::strerror(errno);
      close(descriptor);
      unlink(scratch.c_str());
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  if (close(descriptor) != 0 || std::rename(scratch.c_str(), file.c_str()) != 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    unlink(scratch.c_str());
    return false;
  }
  return true;
}

}  // namespace wander::app

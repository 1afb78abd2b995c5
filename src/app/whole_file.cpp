// Files written whole, by the host's writer: a scratch file in the same folder, then renamed.
#include "app/whole_file.hpp"

#include "platform/host/host_file_io.hpp"

namespace wander::app {

bool WriteFileWhole(const std::filesystem::path& file, const std::string& text,
                    std::string& error) {
  std::string reason;
  if (!platform::ReplaceFile(file, text, reason)) {
    error = "cannot write " + file.string() + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace wander::app

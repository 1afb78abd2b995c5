// Files written whole, by the host's writer: a scratch file in the same folder, then renamed.
#include "app/common/whole_file.hpp"

#include <string>

#include "platform/host/host_file_io.hpp"

namespace wander::app {

platform::Result<void> WriteFileWhole(const std::filesystem::path& file, std::string_view bytes) {
  if (platform::Result<void> written = platform::ReplaceFile(file, bytes); !written) {
    return platform::Problem{"cannot write " + file.string() + ": " + written.error()};
  }
  return {};
}

}  // namespace wander::app

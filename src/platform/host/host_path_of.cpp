// Where a DOS path of drive C lies on the host, for messages that point at a file.
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/host/host_drive.hpp"

namespace wander::platform {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The byte-wise smallest host name of the folder that matches the DOS name, as the drive sees.
std::string HostNameIn(const std::filesystem::path& folder, const std::string& dosName) {
  std::error_code status;
  std::string found;
  for (std::filesystem::directory_iterator entries(folder, status), end; !status && entries != end;
       entries.increment(status)) {
    std::string name = entries->path().filename().string();
    if (SameIgnoringCase(name, dosName) && (found.empty() || name < found)) {
      found = name;
    }
  }
  return found;
}

}  // namespace

std::string HostDriveFiles::HostPathOf(const DosComponents& path) const {
  std::filesystem::path host = root_;
  bool matching = true;
  for (const std::string& component : path) {
    std::string name = matching ? HostNameIn(host, component) : std::string();
    matching = !name.empty();
    host /= matching ? name : component;
  }
  return host.string();
}

}  // namespace wander::platform

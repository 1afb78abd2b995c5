// A world handed over by the page put on drive C by the host's name rules.
#include "platform/web/page_world.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "platform/dos_name_rule.hpp"

namespace wander::platform::web {

namespace {

// The DOS path of a host path, or nullopt when a component is invisible on drive C.
std::optional<DosComponents> DosPathOf(std::string_view hostPath) {
  DosComponents path;
  while (!hostPath.empty()) {
    std::size_t slash = hostPath.find('/');
    std::string_view component = hostPath.substr(0, slash);
    hostPath.remove_prefix(slash == std::string_view::npos ? hostPath.size() : slash + 1);
    if (component.empty()) {
      continue;
    }
    if (!IsVisibleDosName(component)) {
      return std::nullopt;
    }
    std::string upper(component);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperCaseNameByte);
    path.push_back(std::move(upper));
  }
  if (path.empty()) {
    return std::nullopt;
  }
  return path;
}

}  // namespace

std::size_t PutOnDrive(std::vector<PageFile> files, MemoryDrive& drive) {
  std::sort(files.begin(), files.end(),
            [](const PageFile& a, const PageFile& b) { return a.hostPath < b.hostPath; });
  std::set<DosComponents> seen;
  for (PageFile& file : files) {
    std::optional<DosComponents> path = DosPathOf(file.hostPath);
    if (!path || !seen.insert(*path).second) {
      continue;
    }
    if (!drive.AddFile(*path, std::move(file.bytes))) {
      seen.erase(*path);
      continue;
    }
    drive.SetModified(*path, file.modifiedNs);
  }
  return seen.size();
}

}  // namespace wander::platform::web

// Fuzzes the directory reader of world archives on any bytes: an archive it accepts holds no more
// than a world may, every file's data lies inside it and apart from every other's, and no path
// leaves the world's folder or names a file twice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_name_rule.hpp"
#include "platform/zip/zip_directory.hpp"
#include "support/fuzz_machine.hpp"

namespace {

using wander::fuzzing::Fault;
using namespace wander::platform::zip;

void CheckPath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' ||
      path.find('\\') != std::string::npos || path.find("//") != std::string::npos) {
    Fault("a path is empty, absolute, or not written with single slashes");
  }
  std::string_view rest = path;
  // A path such as "a/../b" is taken apart as "a", ".." and "b". At the last component find gives
  // npos, so substr takes the whole rest and the prefix removal empties it, which ends the loop.
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (component == "." || component == "..") {
      Fault("a path keeps a \".\" or \"..\" component");
    }
  }
  // "C:x" holds no slash and no dot component, so it passes every test above and needs this one.
  if (path.size() >= 2 && path[1] == ':') {
    Fault("a path names a drive");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view archive(reinterpret_cast<const char*>(data), size);
  wander::platform::Result<std::vector<ZipEntry>> read = ReadZipDirectory(archive);
  // Refusing is a valid outcome for arbitrary bytes; only a refusal without a message is a fault.
  if (!read) {
    if (read.error().empty()) {
      Fault("a refusal gives no words");
    }
    return 0;
  }
  if (read->size() > MaxEntries) {
    Fault("more files than a world may hold");
  }
  std::uint64_t total = 0;
  std::set<std::string> paths;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (const ZipEntry& entry : *read) {
    CheckPath(entry.path);
    // The set is keyed by the upper-cased copy, so "maps/a.grh" and "MAPS/A.GRH" meet as one key.
    std::string upper = entry.path;
    std::transform(upper.begin(), upper.end(), upper.begin(), wander::platform::UpperCaseNameByte);
    if (!paths.insert(upper).second) {
      Fault("two files share a path, letter case aside");
    }
    if (entry.size > MaxEntryBytes) {
      Fault("a file above the limit of one file");
    }
    total += entry.size;
    if (entry.method == Method::Stored && entry.packedSize != entry.size) {
      Fault("a stored file whose two sizes differ");
    }
    // The subtraction is unsigned and is reached only when dataOffset is at most size, so it
    // cannot wrap. With 100 bytes and an offset of 90, a packedSize of 10 passes and 11 faults.
    if (entry.dataOffset > size || entry.packedSize > size - entry.dataOffset) {
      Fault("a file's data lies outside the archive");
    }
    spans.emplace_back(entry.dataOffset, entry.dataOffset + entry.packedSize);
  }
  if (total > MaxWorldBytes) {
    Fault("files above the limit of a world");
  }
  std::sort(spans.begin(), spans.end());
  // Once sorted by start, comparing neighbours is enough to find an overlap. Ends are exclusive:
  // 10 to 20 followed by 20 to 30 passes, followed by 19 to 30 it faults.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) {
      Fault("two files' data overlap");
    }
  }
  return 0;
}

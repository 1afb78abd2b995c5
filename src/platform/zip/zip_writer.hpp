// A world's .zip archive made in memory: each file deflated, or stored when that is smaller, with
// its modification time to 100 ns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wander::platform::zip {

// One file to pack.
struct ZipSource {
  // Below the archive's root, "/" between the components: "maps/grass.map".
  std::string path;
  std::string_view bytes;
  // The modification time in 100 ns steps since 1970-01-01 UTC; it goes into an NTFS time field,
  // and, in local time and two-second steps, into the DOS date and time every reader knows.
  std::int64_t modified100ns = 0;
};

// How the files' bytes go in: deflated where that is smaller, or all stored as they are (a
// larger archive, which a reader takes in one pass with nothing to unpack: the page's own world).
enum class Packing { Smallest, Stored };

// The archive of the files, in their order. Each must be below the limits of ReadZipDirectory,
// which reads the archive back; the caller checks that the whole is too.
std::string WriteZipArchive(const std::vector<ZipSource>& files,
                            Packing packing = Packing::Smallest);

}  // namespace wander::platform::zip

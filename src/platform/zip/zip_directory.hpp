// The directory of a world's .zip archive held in memory: its entries, checked against the limits
// of a world before a byte of them is unpacked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace wander::platform::zip {

// The limits of a world. The game reads at most 480 tiles, four sprites, three tables and the
// maps its portals name; its largest picture is 60,396 bytes and a map of 240 numbers a few
// kilobytes, so the largest world it can use is about 30 MB of files. Worlds made so far are a few
// hundred kilobytes.
// - 4,096 entries (folders count too): the 480 tiles and a few thousand maps with room to spare.
constexpr std::size_t MaxEntries = 4096;
// - 16 MB per file: 270 times the largest picture the game can draw; a text file has no limit of
//   its own, but no map, palette or table of a real world comes near.
constexpr std::uint64_t MaxEntryBytes = 16u << 20;
// - 64 MB for the files of a world in all: twice the largest world the game can use.
constexpr std::uint64_t MaxWorldBytes = 64u << 20;
// - The archive itself: the world's bytes stored as they are, and room for the archive's own
//   records of every entry.
constexpr std::uint64_t MaxArchiveBytes = MaxWorldBytes + (16u << 20);

enum class Method { Stored, Deflated };

// One file of the archive.
struct ZipEntry {
  // Below the archive's root, "/" between the components, without empty or "." components:
  // "maps/grass.map". Letter case as the archive has it.
  std::string path;
  Method method = Method::Stored;
  // Bytes of the packed data in the archive, and of the file once unpacked.
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  // Where the packed data begins, in bytes from the start of the archive; packedSize bytes from
  // there lie inside the archive and overlap no other entry's.
  std::uint64_t dataOffset = 0;
  // The CRC-32 of the unpacked bytes, as the archive records it.
  std::uint32_t crc = 0;
  // The modification time in 100 ns steps since 1970-01-01 UTC, from the entry's NTFS time
  // field, or else from its Unix time field (whole seconds); none when it has neither.
  std::optional<std::int64_t> modified100ns;
  // The DOS date and time of the entry (local time, two-second steps), which every archive has.
  std::uint16_t dosDate = 0;
  std::uint16_t dosTime = 0;
};

// The files of the archive (folders left out) in the order of its directory, or the problem
// that refuses it: a truncated or damaged archive; an archive of several disks or ZIP64; more
// than MaxEntries entries; an entry encrypted, packed by a method other than stored or deflated,
// larger than MaxEntryBytes, or with data outside the archive or overlapping another's; files of
// more than MaxWorldBytes in all; a path that is absolute, climbs with "..", or names the same
// file as another (letter case aside, as DOS names do). The archive must be at most
// MaxArchiveBytes long.
Result<std::vector<ZipEntry>> ReadZipDirectory(std::string_view archive);

// A name of the archive as a message shows it: quoted, control bytes as "?".
std::string ShownName(std::string_view name);

}  // namespace wander::platform::zip

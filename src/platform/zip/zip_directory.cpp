// The directory of a .zip archive read from memory, every record checked before it is believed.
#include "platform/zip/zip_directory.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "platform/dos_name_rule.hpp"

namespace wander::platform::zip {

namespace {

// Read32 puts the low byte first, so a signature stands in the archive with its bytes reversed:
// 0x06054b50 is stored as 50 4b 05 06.
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t LocalSignature = 0x04034b50;
// These lengths cover only the fixed part of each record. The names, extra fields and comments
// that follow have their lengths in 16-bit fields inside that part, so the fixed part must be
// known to fit before those are read.
constexpr std::size_t EndLength = 22;
constexpr std::size_t Zip64LocatorLength = 20;
constexpr std::size_t CentralLength = 46;
constexpr std::size_t LocalLength = 30;
constexpr std::size_t MaxCommentLength = 0xFFFF;
// Bit 0: encrypted; bit 6: strongly encrypted.
constexpr std::uint16_t EncryptedFlags = 0x0041;
// A 32-bit field of this value says that the real one is in a ZIP64 record.
constexpr std::uint32_t Zip64Marker = 0xFFFFFFFF;
// 1970-01-01 in 100 ns steps since 1601-01-01, the start of NTFS times.
constexpr std::uint64_t UnixEpochAsNtfs = 116444736000000000ull;
// Ids of the extra-field blocks EntryTime takes a time from; it steps over a block with another id
// by its length.
constexpr std::uint16_t NtfsField = 0x000a;
constexpr std::uint16_t UnixTimeField = 0x5455;

// Little-endian numbers at an offset the caller has checked.
std::uint32_t Read16(std::string_view bytes, std::size_t at) {
  // Each byte goes through uint8_t first: where char is signed, a byte from 0x80 up would
  // otherwise widen to a negative number and set all the higher bits. The bytes 34 12 give 0x1234.
  return static_cast<std::uint8_t>(bytes[at]) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
}

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
  return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

std::uint64_t Read64(std::string_view bytes, std::size_t at) {
  // The upper half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return Read32(bytes, at) | (static_cast<std::uint64_t>(Read32(bytes, at + 4)) << 32);
}

Problem Refusal(std::string message) {
  return Problem{std::move(message)};
}

std::string Megabytes(std::uint64_t bytes) {
  // Whole megabytes, rounded down: 16,777,216 bytes give "16 MB".
  return std::to_string(bytes >> 20) + " MB";
}

// Where the end record begins: the last one from which the record and its comment fit.
std::optional<std::size_t> FindEnd(std::string_view archive) {
  if (archive.size() < EndLength) {
    return std::nullopt;
  }
  // The comment is at most 65,535 bytes, so the record cannot begin earlier than this. The min
  // keeps the subtraction from going below zero: an archive of 100 bytes gives 78 - 78 = 0.
  std::size_t lowest =
      archive.size() - EndLength - std::min(archive.size() - EndLength, MaxCommentLength);
  // Goes backwards and includes lowest: the test compares before the decrement, so for 100 bytes
  // the first offset tried is 78 and the last is 0. Counting this way also avoids an unsigned
  // index passing below zero.
  for (std::size_t at = archive.size() - EndLength + 1; at-- > lowest;) {
    if (Read32(archive, at) == EndSignature &&
        at + EndLength + Read16(archive, at + 20) <= archive.size()) {
      return at;
    }
  }
  return std::nullopt;
}

// The time of an NTFS or Unix time field among the extra fields, NTFS first.
std::optional<std::int64_t> EntryTime(std::string_view extra) {
  std::optional<std::int64_t> unixTime;
  std::size_t position = 0;
  while (position + 4 <= extra.size()) {
    std::uint32_t id = Read16(extra, position);
    std::size_t end = position + 4 + Read16(extra, position + 2);
    // A block that claims more bytes than are left ends the walk; a Unix time found before it
    // still counts.
    if (end > extra.size()) {
      break;
    }
    // Four reserved bytes, then attributes as tag, size and value; tag 1 holds the modified,
    // accessed and created times.
    for (std::size_t at = position + 8; id == NtfsField && end - position >= 36 && at + 4 <= end;
         at += 4 + Read16(extra, at + 2)) {
      // The continue still runs the loop's step, which moves on by this attribute's own size. The
      // last test keeps the eight bytes read below inside the block.
      if (Read16(extra, at) != 1 || Read16(extra, at + 2) < 8 || at + 12 > end) {
        continue;
      }
      std::uint64_t ticks = Read64(extra, at + 4);
      std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + UnixEpochAsNtfs;
      if (ticks <= limit) {
        // Ticks before 1970 wrap in the unsigned subtraction and come out negative once cast; the
        // limit keeps later ones within int64_t. 116444736010000000 gives 10,000,000, one second
        // after the epoch.
        return static_cast<std::int64_t>(ticks - UnixEpochAsNtfs);
      }
    }
    // A flags byte whose bit 0 says that the modification time follows, in seconds.
    if (id == UnixTimeField && end - position >= 9 &&
        (static_cast<std::uint8_t>(extra[position + 4]) & 1) != 0) {
      // Kept rather than returned, because an NTFS block further on takes precedence. Seconds
      // become 100 ns steps: 86,400 gives 864,000,000,000.
      unixTime = static_cast<std::int64_t>(Read32(extra, position + 5)) * 10'000'000;
    }
    position = end;
  }
  return unixTime;
}

// The path of a name, "/" between the components and without empty or "." ones, or why it is
// refused.
Result<std::string> PathOf(std::string_view name) {
  std::string path;
  std::string_view rest = name;
  bool first = true;
  while (!rest.empty() || first) {
    // Both slashes separate, so "maps\.\grass.map" becomes "maps/grass.map". With neither left,
    // find gives npos and the component is all of the rest.
    std::size_t separator = std::min(rest.find('/'), rest.find('\\'));
    std::string_view component = rest.substr(0, separator);
    rest.remove_prefix(separator == std::string_view::npos ? rest.size() : separator + 1);
    // Only the first component can make a name absolute: an empty one before a leading slash, or
    // one with a colon second, as in "C:\maps".
    bool absolute = first && (separator == 0 || (component.size() >= 2 && component[1] == ':'));
    first = false;
    if (absolute) {
      return Refusal(ShownName(name) +
                     " is an absolute path; a world's paths lie below its folder");
    }
    if (component == "..") {
      return Refusal(ShownName(name) + " climbs out of the world's folder with \"..\"");
    }
    if (component.empty() || component == ".") {
      continue;
    }
    if (!path.empty()) {
      path += '/';
    }
    path += component;
  }
  return path;
}

// The bytes an entry takes in the archive, from its local header to the end of its data.
struct Span {
  // The end is exclusive, so an entry may begin exactly where the one before it ends.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string name;
};

// Carries a folder's span as well, so that ReadZipDirectory can check its bytes for overlap
// although it leaves the folder out of the result.
struct CheckedEntry {
  ZipEntry entry;
  Span span;
  bool isFolder = false;
};

// One record of the central directory at position, which moves past it, and its entry's local
// header; the directory ends at directoryEnd, the data before directoryStart.
Result<CheckedEntry> ReadEntry(std::string_view archive, std::size_t& position,
                               std::uint64_t directoryStart, std::uint64_t directoryEnd) {
  // The length is tested before the signature is read. The caller has made sure that directoryEnd
  // lies inside the archive, so staying below it keeps these reads in bounds.
  if (position + CentralLength > directoryEnd || Read32(archive, position) != CentralSignature) {
    return Refusal("the archive's directory is damaged");
  }
  std::string_view record = archive.substr(position);
  std::size_t nameLength = Read16(record, 28);
  std::size_t extraLength = Read16(record, 30);
  std::size_t recordLength = CentralLength + nameLength + extraLength + Read16(record, 32);
  if (position + recordLength > directoryEnd) {
    return Refusal("the archive's directory is damaged");
  }
  position += recordLength;
  std::string_view name = record.substr(CentralLength, nameLength);
  Result<std::string> path = PathOf(name);
  if (!path) {
    return Problem{path.error()};
  }
  CheckedEntry checked;
  checked.isFolder = !name.empty() && IsFolderSeparator(name.back());
  // PathOf gives an empty path for an empty name and for ".". A folder may have one, as "./" does.
  if (!checked.isFolder && path->empty()) {
    return Refusal("the archive holds a file without a name");
  }
  ZipEntry& entry = checked.entry;
  entry.path = std::move(*path);
  if ((Read16(record, 8) & EncryptedFlags) != 0) {
    return Refusal(ShownName(name) + " is encrypted; a world's files must be readable as they are");
  }
  std::uint32_t method = Read16(record, 10);
  if (method != 0 && method != 8) {
    return Refusal(ShownName(name) + " is packed with method " + std::to_string(method) +
                   "; only stored and deflated files can be read");
  }
  entry.method = method == 0 ? Method::Stored : Method::Deflated;
  entry.dosTime = static_cast<std::uint16_t>(Read16(record, 12));
  entry.dosDate = static_cast<std::uint16_t>(Read16(record, 14));
  entry.crc = Read32(record, 16);
  entry.packedSize = Read32(record, 20);
  entry.size = Read32(record, 24);
  // Held in 64 bits, so that adding header and data lengths to a 32-bit offset cannot wrap past
  // the bounds checks below.
  std::uint64_t local = Read32(record, 42);
  if (entry.packedSize == Zip64Marker || entry.size == Zip64Marker || local == Zip64Marker) {
    return Refusal(ShownName(name) + " needs ZIP64 records, which no world needs");
  }
  if (entry.size > MaxEntryBytes) {
    return Refusal(ShownName(name) + " unpacks to " + std::to_string(entry.size) +
                   " bytes, above the limit of " + Megabytes(MaxEntryBytes) + " for one file");
  }
  if (entry.method == Method::Stored && entry.packedSize != entry.size) {
    return Refusal(ShownName(name) + " is stored with two different sizes; the archive is damaged");
  }
  entry.modified100ns = EntryTime(record.substr(CentralLength + nameLength, extraLength));

  if (local + LocalLength > archive.size() ||
      Read32(archive, static_cast<std::size_t>(local)) != LocalSignature) {
    return Refusal(ShownName(name) + ": its entry in the archive is missing or damaged");
  }
  std::string_view header = archive.substr(static_cast<std::size_t>(local));
  std::size_t localNameLength = Read16(header, 26);
  // The lengths come from the local header, whose extra field may differ in length from the
  // directory's. With the header at 100, a name of 14 bytes and 28 extra bytes, the data begins at
  // 100 + 30 + 14 + 28 = 172.
  entry.dataOffset = local + LocalLength + localNameLength + Read16(header, 28);
  if (entry.dataOffset + entry.packedSize > archive.size()) {
    return Refusal(ShownName(name) + ": its data lies outside the archive (is it cut short?)");
  }
  if (header.substr(LocalLength, localNameLength) != name) {
    return Refusal(ShownName(name) +
                   ": its entry in the archive bears another name; it is damaged");
  }
  if (entry.dataOffset + entry.packedSize > directoryStart) {
    return Refusal(ShownName(name) + ": its data overlaps the archive's directory");
  }
  // The span starts at the local header, so even an empty file takes at least 30 bytes, and two
  // records pointing at one header are found to overlap.
  checked.span = Span{local, entry.dataOffset + entry.packedSize, std::string(name)};
  return checked;
}

// The first two entries whose bytes in the archive overlap, in words; empty when none do.
std::string Overlap(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  // Comparing neighbours is enough: once sorted by start, if each span begins at or after the end
  // of the one before, no two further apart can meet.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].start < spans[i - 1].end) {
      return ShownName(spans[i - 1].name) + " and " + ShownName(spans[i].name) +
             " overlap in the archive; each file must have data of its own";
    }
  }
  return {};
}

std::string UpperCase(std::string path) {
  // Serves only as the key for finding duplicates; the entry keeps its path in the archive's
  // letter case.
  std::transform(path.begin(), path.end(), path.begin(), UpperCaseNameByte);
  return path;
}

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown = "\"";
  for (char byte : name) {
    // The cast keeps bytes from 0x80 up from counting as negative and turning into "?"; they are
    // shown unchanged.
    shown += static_cast<unsigned char>(byte) < 0x20 ? '?' : byte;
  }
  return shown + "\"";
}

// Finds the end record, takes the directory's place and entry count from it, then has ReadEntry
// check one record after another. The first problem refuses the whole archive, so no partial list
// is returned.
Result<std::vector<ZipEntry>> ReadZipDirectory(std::string_view archive) {
  if (archive.size() > MaxArchiveBytes) {
    return Refusal("the archive is " + Megabytes(archive.size()) + ", above the limit of " +
                   Megabytes(MaxArchiveBytes) + " for a world");
  }
  std::optional<std::size_t> end = FindEnd(archive);
  if (!end) {
    return Refusal("it is not a .zip archive, or it is cut short");
  }
  // The locator, if there is one, stands directly before the end record. The size test comes
  // first, as the subtraction would otherwise wrap.
  if (*end >= Zip64LocatorLength &&
      Read32(archive, *end - Zip64LocatorLength) == Zip64LocatorSignature) {
    return Refusal("it is a ZIP64 archive, which no world needs");
  }
  std::size_t count = Read16(archive, *end + 10);
  if (Read16(archive, *end + 4) != 0 || Read16(archive, *end + 6) != 0 ||
      Read16(archive, *end + 8) != count) {
    return Refusal("it is one part of an archive split over several disks");
  }
  if (count > MaxEntries) {
    return Refusal("the archive holds " + std::to_string(count) + " entries, above the limit of " +
                   std::to_string(MaxEntries) + " for a world");
  }
  std::uint64_t directoryStart = Read32(archive, *end + 16);
  std::uint64_t directoryEnd = directoryStart + Read32(archive, *end + 12);
  // ReadEntry relies on this bound: its reads from the directory are checked against directoryEnd
  // alone.
  if (directoryEnd > *end) {
    return Refusal("the archive's directory lies outside it (is it cut short?)");
  }

  std::vector<ZipEntry> files;
  std::vector<Span> spans;
  std::map<std::string, std::string> seen;  // each file's path upper-cased, and its name
  std::uint64_t total = 0;
  auto position = static_cast<std::size_t>(directoryStart);
  for (std::size_t n = 0; n < count; ++n) {
    Result<CheckedEntry> checked = ReadEntry(archive, position, directoryStart, directoryEnd);
    if (!checked) {
      return Problem{checked.error()};
    }
    // ReadEntry has already held each size to MaxEntryBytes, so the sum cannot overflow before the
    // test. Sizes recorded for folders count too.
    total += checked->entry.size;
    if (total > MaxWorldBytes) {
      return Refusal("the files unpack to more than " + Megabytes(MaxWorldBytes) +
                     " in all, the limit for a world");
    }
    // Done before folders are skipped, so their spans are checked as well; the name used below is
    // read from here, since checked's span has been moved away.
    spans.push_back(std::move(checked->span));
    if (checked->isFolder) {
      continue;
    }
    // A failed emplace leaves the first entry in place, so other gives the earlier name for the
    // message.
    auto [other, added] = seen.emplace(UpperCase(checked->entry.path), spans.back().name);
    if (!added) {
      return Refusal(ShownName(other->second) + " and " + ShownName(spans.back().name) +
                     " name the same file (letter case does not count)");
    }
    files.push_back(std::move(checked->entry));
  }
  // Runs after the loop, because the directory's order need not be that of the data.
  if (std::string overlap = Overlap(std::move(spans)); !overlap.empty()) {
    return Refusal(overlap);
  }
  return files;
}

}  // namespace wander::platform::zip

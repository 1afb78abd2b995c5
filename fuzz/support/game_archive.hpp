// The input of the whole-game fuzz target: a key script and a game folder in one byte string,
// read by the target and written by the seed maker.
//
// A key count byte, a flags byte (bit 0: the keys come as redirected standard input), an hour
// byte, the key bytes, then files as records of a name length byte, the name (relative to the
// game folder, "/" between folders), a 16-bit little-endian data length and the data. Files are
// dated in record order, so their order is the order of the tile numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wander::fuzzing {

// A file of a game folder: its name below the folder ("tiles/grass.grh") and its bytes.
using ArchiveFile = std::pair<std::string, std::string>;

// The key bytes of the simple kinds; the target reads the low three bits as the kind.
enum ArchiveKey : std::uint8_t { KeyUp = 0, KeyDown = 1, KeyLeft = 2, KeyRight = 3, KeyEsc = 4 };

// The file records alone, as the world-source fuzz target reads a folder. A name longer than 255
// bytes or data longer than 65,535 bytes are written with their length cut to the byte or word.
inline std::string ArchiveRecords(const std::vector<ArchiveFile>& files) {
  std::string out;
  for (const auto& [name, data] : files) {
    out += static_cast<char>(name.size() & 0xFF);
    out += name;
    out += static_cast<char>(data.size() & 0xFF);
    out += static_cast<char>((data.size() >> 8) & 0xFF);
    out += data;
  }
  return out;
}

// The archive of a key script and files. A name longer than 255 bytes or data longer than
// 65,535 bytes are written with their length cut to the byte or word, as a fuzzer may also do.
inline std::string GameArchive(const std::vector<ArchiveFile>& files,
                               const std::vector<std::uint8_t>& keys, bool redirected, int hour) {
  std::string out;
  out += static_cast<char>(keys.size() & 0xFF);
  out += static_cast<char>(redirected ? 1 : 0);
  out += static_cast<char>(hour & 0xFF);
  out.append(keys.begin(), keys.end());
  return out + ArchiveRecords(files);
}

// Reads the next file record of the rest of an archive; false at its end.
inline bool NextArchiveRecord(std::string_view& rest, std::string_view& name,
                              std::string_view& bytes) {
  if (rest.empty()) {
    return false;
  }
  std::size_t nameLength = static_cast<std::uint8_t>(rest[0]);
  rest.remove_prefix(1);
  if (rest.size() < nameLength + 2) {
    return false;
  }
  name = rest.substr(0, nameLength);
  rest.remove_prefix(nameLength);
  std::size_t dataLength = static_cast<std::uint8_t>(rest[0]) |
                           (static_cast<std::size_t>(static_cast<std::uint8_t>(rest[1])) << 8);
  rest.remove_prefix(2);
  bytes = rest.substr(0, dataLength);
  rest.remove_prefix(bytes.size());
  return true;
}

}  // namespace wander::fuzzing

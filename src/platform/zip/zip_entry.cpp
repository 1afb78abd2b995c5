// One file of a .zip archive, inflated by zlib with its output bounded by the directory's size.
#include "platform/zip/zip_entry.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace wander::platform::zip {

namespace {

std::uint32_t Crc32(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT_MAX));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), part);
    bytes.remove_prefix(part);
  }
  return static_cast<std::uint32_t>(crc);
}

// The raw deflate stream unpacked into exactly size bytes; false when it is damaged, ends early
// or would give more.
bool Inflate(std::string_view packed, std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = inflate(&stream, Z_FINISH);
  bool whole = status == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return whole;
}

}  // namespace

Result<std::string> ReadZipEntry(std::string_view archive, const ZipEntry& entry) {
  std::string_view packed = archive.substr(static_cast<std::size_t>(entry.dataOffset),
                                           static_cast<std::size_t>(entry.packedSize));
  std::string bytes;
  if (entry.method == Method::Stored) {
    bytes = packed;
  } else {
    bytes.resize(static_cast<std::size_t>(entry.size));
    if (!Inflate(packed, bytes)) {
      return Problem{ShownName(entry.path) + " does not unpack to its " +
                     std::to_string(entry.size) + " bytes; the archive is damaged"};
    }
  }
  if (Crc32(bytes) != entry.crc) {
    return Problem{ShownName(entry.path) + " does not match its checksum; the archive is damaged"};
  }
  return bytes;
}

}  // namespace wander::platform::zip

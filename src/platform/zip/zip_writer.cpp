// A .zip archive written into memory: local headers, data, the central directory and its end.
#include "platform/zip/zip_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace wander::platform::zip {

namespace {

// 1970-01-01 in 100 ns steps since 1601-01-01, the start of NTFS times.
constexpr std::int64_t UnixEpochAsNtfs = 116444736000000000ll;
constexpr std::uint16_t NeededVersion = 20;  // 2.0: deflate and folders
// Made by: Unix (3), version 2.0, so that readers take the permission bits below.
constexpr std::uint16_t MadeBy = (3 << 8) | 20;
constexpr std::uint32_t RegularFileMode = 0100644;

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// The NTFS time field: four reserved bytes, then attribute 1 of 24 bytes with the modified,
// accessed and created times.
std::string NtfsTimes(std::int64_t modified100ns) {
  auto ticks = static_cast<std::uint64_t>(modified100ns + UnixEpochAsNtfs);
  std::string field;
  Put16(field, 0x000a);
  Put16(field, 32);
  Put32(field, 0);
  Put16(field, 1);
  Put16(field, 24);
  for (int time = 0; time < 3; ++time) {
    Put64(field, ticks);
  }
  return field;
}

// The DOS date and time of the local time, clamped to the years DOS can hold (1980..2107).
std::pair<std::uint16_t, std::uint16_t> DosDateTime(std::int64_t modified100ns) {
  std::time_t seconds = static_cast<std::time_t>(modified100ns / 10'000'000);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
    return {(0 << 9) | (1 << 5) | 1, 0};
  }
  if (local.tm_year > 207) {
    return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
  }
  auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                         local.tm_mday);
  auto time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return {date, time};
}

// The bytes deflated raw at the best compression; empty when zlib fails, which only a lack of
// memory makes it do.
std::string Deflate(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return {};
  }
  std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  int status = deflate(&stream, Z_FINISH);
  packed.resize(status == Z_STREAM_END ? stream.total_out : 0);
  deflateEnd(&stream);
  return packed;
}

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::string WriteZipArchive(const std::vector<ZipSource>& files, Packing packing) {
  std::string archive;
  std::string directory;
  for (const ZipSource& file : files) {
    std::string deflated =
        file.bytes.empty() || packing == Packing::Stored ? std::string() : Deflate(file.bytes);
    bool stored = deflated.empty() || deflated.size() >= file.bytes.size();
    std::string_view data = stored ? file.bytes : std::string_view(deflated);
    auto [date, time] = DosDateTime(file.modified100ns);
    std::string extra = NtfsTimes(file.modified100ns);
    auto offset = static_cast<std::uint32_t>(archive.size());
    // The fields local header and directory record share, from the version needed on.
    std::string common;
    Put16(common, NeededVersion);
    Put16(common, 0);  // flags
    Put16(common, stored ? 0 : 8);
    Put16(common, time);
    Put16(common, date);
    Put32(common, Crc32(file.bytes));
    Put32(common, static_cast<std::uint32_t>(data.size()));
    Put32(common, static_cast<std::uint32_t>(file.bytes.size()));
    Put16(common, static_cast<std::uint32_t>(file.path.size()));
    Put16(common, static_cast<std::uint32_t>(extra.size()));

    Put32(archive, 0x04034b50);
    archive += common;
    archive += file.path;
    archive += extra;
    archive += data;

    Put32(directory, 0x02014b50);
    Put16(directory, MadeBy);
    directory += common;
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, RegularFileMode << 16);
    Put32(directory, offset);
    directory += file.path;
    directory += extra;
  }
  auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<std::uint32_t>(files.size()));
  Put16(archive, static_cast<std::uint32_t>(files.size()));
  Put32(archive, static_cast<std::uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, 0);  // comment
  return archive;
}

}  // namespace wander::platform::zip

// Tests of the directory reader of a world's archive: the entries of a sound archive with their
// times, and a table of damaged, hostile and oversized archives, each refused in words.
#include "platform/zip/zip_directory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wander::platform::zip {
namespace {

using namespace std::string_literals;

// One entry as an archive writer lays it down; the optional fields stand in for a writer that
// lies.
struct TestEntry {
  std::string name;
  std::string data;  // the bytes in the archive, packed or not
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  // Build writes these bytes into the central record only and gives the local record an extra
  // length of 0, so a reader that located the data by the central lengths would miss it.
  std::string extra;                        // the central record's extra fields
  // Goes into both the local and the central record, unlike packedSize, which changes the central
  // record alone.
  std::optional<std::uint32_t> size;        // unpacked; the data's length by default
  std::optional<std::uint32_t> packedSize;  // the data's length by default
  std::optional<std::uint32_t> localOffset;
  std::optional<std::string> localName;
};

// An entry of the name and data, packed by the method, of the unpacked size given.
TestEntry Entry(std::string name, std::string data = "", std::uint16_t method = 0,
                std::optional<std::uint32_t> size = std::nullopt) {
  TestEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  entry.method = method;
  entry.size = size;
  return entry;
}

struct TestArchive {
  std::vector<TestEntry> entries;
  std::optional<std::uint16_t> count;  // the end record's count; the entries' by default
  std::uint16_t disk = 0;
  bool zip64Locator = false;
};

// Appends the low 16 bits, low byte first, and drops higher bits without notice: 0x5021 becomes
// the bytes 21 50.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Lays out the local records with their data, then the central directory, then the end record. The
// central records point back at offsets gathered in the first pass. Besides names, data and extra
// fields, a local record takes 30 bytes, a central one 46 and the end record 22.
std::string Build(const TestArchive& archive) {
  std::string out;
  std::vector<std::uint32_t> offsets;
  for (const TestEntry& entry : archive.entries) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    std::string name = entry.localName.value_or(entry.name);
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put32(out, 0);  // time and date
    Put32(out, 0);  // CRC, which the reader leaves to the unpacker
    Put32(out, static_cast<std::uint32_t>(entry.data.size()));
    Put32(out, entry.size.value_or(static_cast<std::uint32_t>(entry.data.size())));
    Put16(out, static_cast<std::uint32_t>(name.size()));
    Put16(out, 0);
    out += name + entry.data;
  }
  std::uint32_t directoryStart = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const TestEntry& entry = archive.entries[i];
    Put32(out, 0x02014b50);
    Put16(out, 20);
    Put16(out, 20);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, 0x6000);  // 12:00:00
    Put16(out, 0x5021);  // 2020-01-01
    Put32(out, 0);
    Put32(out, entry.packedSize.value_or(static_cast<std::uint32_t>(entry.data.size())));
    Put32(out, entry.size.value_or(static_cast<std::uint32_t>(entry.data.size())));
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, static_cast<std::uint32_t>(entry.extra.size()));
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, entry.localOffset.value_or(offsets[i]));
    out += entry.name + entry.extra;
  }
  // Measured before the locator is added, because the end record's length covers the central
  // records alone.
  std::uint32_t directoryLength = static_cast<std::uint32_t>(out.size()) - directoryStart;
  if (archive.zip64Locator) {
    Put32(out, 0x07064b50);
    out += std::string(16, '\0');
  }
  std::uint16_t count = archive.count.value_or(static_cast<std::uint16_t>(archive.entries.size()));
  Put32(out, 0x06054b50);
  Put16(out, archive.disk);
  Put16(out, 0);
  Put16(out, count);
  Put16(out, count);
  Put32(out, directoryLength);
  Put32(out, directoryStart);
  Put16(out, 0);
  return out;
}

// An NTFS time field with the modification time in 100 ns steps since 1601.
std::string NtfsField(std::uint64_t ticks) {
  std::string field;
  Put16(field, 0x000a);
  Put16(field, 32);
  Put32(field, 0);  // reserved
  Put16(field, 1);  // the attribute of the three times
  Put16(field, 24);
  for (int time = 0; time < 3; ++time) {
    // The low 32 bits come first. All three times get the same ticks, so the field cannot show
    // which of them a reader took.
    Put32(field, static_cast<std::uint32_t>(ticks));
    Put32(field, static_cast<std::uint32_t>(ticks >> 32));
  }
  return field;
}

// A Unix time field whose flags say that the modification time follows.
std::string UnixField(std::uint32_t seconds) {
  std::string field;
  Put16(field, 0x5455);
  Put16(field, 5);
  // Bit 0 announces the modification time; this byte and the 4 of the seconds make the length of
  // 5.
  field += '\x01';
  Put32(field, seconds);
  return field;
}

// The 11,644,473,600 seconds from 1601 to 1970 in steps of 100 ns; subtracting them brings an NTFS
// time to the scale of modified100ns.
constexpr std::uint64_t UnixEpochAsNtfs = 116444736000000000ull;

TEST(ZipDirectory, ListsTheFilesWithWhereTheirDataLiesAndTheirTimes) {
  // Given a folder, a stored file with an NTFS time, a deflated one named with backslashes and a
  // Unix time, and one with neither time.
  TestArchive archive;
  archive.entries = {Entry("world/"), Entry("world/portal.dat", "//GRASS\r\n\\\\\r\n"),
                     Entry("world\\maps\\.\\grass.map", "packed", 8, 1000),
                     Entry("world//colors.pal", "0,0,0,0\r\n")};
  // Both time fields are present and disagree: the Unix one means 10,000,000 steps, the NTFS one
  // 12,345,678. The value expected below shows that the finer NTFS time wins, though it comes
  // second.
  archive.entries[1].extra = UnixField(1) + NtfsField(UnixEpochAsNtfs + 12'345'678);
  archive.entries[2].extra = UnixField(1'600'000'000);
  std::string bytes = Build(archive);

  Result<std::vector<ZipEntry>> read = ReadZipDirectory(bytes);

  ASSERT_TRUE(read) << read.error();
  // Four entries went in; the folder "world/" is left out, and the files keep their order.
  ASSERT_EQ(read->size(), 3u);
  const ZipEntry& portals = (*read)[0];
  EXPECT_EQ(portals.path, "world/portal.dat");
  EXPECT_EQ(portals.method, Method::Stored);
  EXPECT_EQ(bytes.substr(portals.dataOffset, portals.packedSize), "//GRASS\r\n\\\\\r\n");
  EXPECT_EQ(portals.modified100ns, 12'345'678);
  const ZipEntry& map = (*read)[1];
  EXPECT_EQ(map.path, "world/maps/grass.map");
  EXPECT_EQ(map.method, Method::Deflated);
  EXPECT_EQ(bytes.substr(map.dataOffset, map.packedSize), "packed");
  EXPECT_EQ(map.size, 1000u);
  // 1,600,000,000 seconds times 10,000,000 steps a second.
  EXPECT_EQ(map.modified100ns, 16'000'000'000'000'000);
  const ZipEntry& palette = (*read)[2];
  EXPECT_EQ(palette.path, "world/colors.pal");
  // Without a time field the reader leaves this empty and hands over the raw DOS date and time,
  // which carry no time zone.
  EXPECT_EQ(palette.modified100ns, std::nullopt);
  EXPECT_EQ(palette.dosDate, 0x5021);
  EXPECT_EQ(palette.dosTime, 0x6000);
}

TEST(ZipDirectory, AnEmptyArchiveHasNoFiles) {
  Result<std::vector<ZipEntry>> read = ReadZipDirectory(Build(TestArchive()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->empty());
}

TEST(ZipDirectory, AWorldUpToTheLimitsIsRead) {
  // Given as many entries as a world may hold, whose sizes add up to the world's limit.
  TestArchive archive;
  for (std::size_t n = 0; n < MaxEntries; ++n) {
    // Method 8 lets the unpacked size differ from the one byte of data. That byte is no complete
    // deflate stream, so the archive passes only because the directory reader does not unpack.
    archive.entries.push_back(Entry("f" + std::to_string(n), "x", 8, 0));
  }
  for (std::size_t n = 0; n < MaxWorldBytes / MaxEntryBytes; ++n) {
    // 64 MB over 16 MB gives 4 full-sized files; the others keep size 0, so the sum meets the
    // limit exactly and must still pass.
    archive.entries[n].size = static_cast<std::uint32_t>(MaxEntryBytes);
  }
  Result<std::vector<ZipEntry>> read = ReadZipDirectory(Build(archive));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->size(), MaxEntries);
}

struct Refused {
  const char* what;
  // A function and not a string, so that an archive, one of them above 80 MB, is built only when
  // its row runs and is freed before the next.
  std::function<std::string()> archive;
  const char* message;  // a part of the problem's words
};

// Each file takes 30 + 5 + 4 = 39 bytes, so the local records start at 0 and 39, the directory at
// 78 and the end record at 180, and the whole is 202 bytes. Several rows of the table rely on
// these positions.
TestArchive TwoFiles() {
  TestArchive archive;
  archive.entries = {Entry("a.map", "aaaa"), Entry("b.map", "bbbb")};
  return archive;
}

// The change comes before the build, so default offsets and lengths follow the changed entries; a
// wrong one has to be set through an optional field.
std::string Changed(TestArchive archive, const std::function<void(TestArchive&)>& change) {
  change(archive);
  return Build(archive);
}

// Running numbers as names keep the paths distinct, and method 8 lets the claimed size differ from
// the single byte of data, so neither check gets in the way of the limits.
TestArchive ManyFiles(std::size_t count, std::uint32_t size) {
  TestArchive archive;
  for (std::size_t n = 0; n < count; ++n) {
    archive.entries.push_back(Entry(std::to_string(n), "z", 8, size));
  }
  return archive;
}

// A row has to fail for its own reason, so the message counts as much as the refusal. Cutting off
// the first 10 bytes, for instance, moves the end record to 170, while it still describes a
// directory from 78 to 180.
const Refused RefusedArchives[] = {
    {"no bytes", [] { return ""s; }, "not a .zip archive"},
    {"no end record", [] { return Build(TwoFiles()).substr(0, 80); }, "not a .zip archive"},
    {"its end cut off", [] { return Build(TwoFiles()).substr(0, Build(TwoFiles()).size() - 1); },
     "not a .zip archive"},
    {"its start cut off", [] { return Build(TwoFiles()).substr(10); }, "cut short"},
    {"a directory record damaged",
     [] {
       std::string bytes = Build(TwoFiles());
       // The first match is the first central record, at byte 78; local records carry another
       // signature, and the end record stays intact.
       bytes[bytes.find("PK\x01\x02")] = 'X';
       return bytes;
     },
     "directory is damaged"},
    {"more entries counted than the directory holds",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.count = 3; }); },
     "directory is damaged"},
    {"one disk of several", [] { return Changed(TwoFiles(), [](TestArchive& a) { a.disk = 1; }); },
     "several disks"},
    {"ZIP64", [] { return Changed(TwoFiles(), [](TestArchive& a) { a.zip64Locator = true; }); },
     "ZIP64"},
    {"a size in a ZIP64 record",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[0].size = 0xFFFFFFFF; }); },
     "ZIP64"},
    {"more entries than a world holds", [] { return Build(ManyFiles(MaxEntries + 1, 1)); },
     "4097 entries, above the limit of 4096"},
    {"a file above the limit of one file",
     [] { return Build(ManyFiles(1, static_cast<std::uint32_t>(MaxEntryBytes + 1))); },
     "\"0\" unpacks to 16777217 bytes, above the limit of 16 MB for one file"},
    {"a 1 GiB file", [] { return Build(ManyFiles(1, 1u << 30)); }, "above the limit of 16 MB"},
    {"files above the limit of a world",
     [] {
       // Five files of exactly 16 MB: each meets the limit of one file, and only their sum of 80
       // MB breaks the world's 64 MB.
       return Build(
           ManyFiles(MaxWorldBytes / MaxEntryBytes + 1, static_cast<std::uint32_t>(MaxEntryBytes)));
     },
     "more than 64 MB in all"},
    {"an archive above its limit", [] { return std::string(MaxArchiveBytes + 1, '\0'); },
     "above the limit of 80 MB"},
    {"an encrypted file",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].flags = 1; }); },
     "\"b.map\" is encrypted"},
    {"an unknown method",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[0].method = 12; }); },
     "packed with method 12"},
    {"a stored file of two sizes",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[0].size = 5; }); },
     "two different sizes"},
    {"an absolute path",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[0].name = "/etc/x"; }); },
     "\"/etc/x\" is an absolute path"},
    {"an absolute path with a backslash",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[0].name = "\\x"; }); },
     "absolute path"},
    {"a path with a drive",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[0].name = "C:x/a"; }); },
     "absolute path"},
    {"a path that climbs",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].name = "maps/../../b"; }); },
     "\"maps/../../b\" climbs out of the world's folder"},
    {"a folder that climbs",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].name = "..\\"; }); },
     "climbs out"},
    {"a file without a name",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].name = "."; }); },
     "without a name"},
    {"the same path twice, in another letter case",
     [] {
       return Changed(TwoFiles(), [](TestArchive& a) {
         // The two names differ in letter case and in the separator, and the message must quote
         // them as the archive writes them.
         a.entries[0].name = "Maps/A.map";
         a.entries[1].name = "maps\\a.MAP";
       });
     },
     "\"Maps/A.map\" and \"maps\\a.MAP\" name the same file"},
    {"the same path twice, written differently",
     [] {
       return Changed(TwoFiles(), [](TestArchive& a) {
         a.entries[0].name = "maps/a";
         a.entries[1].name = "maps/./a";
       });
     },
     "name the same file"},
    {"data reaching into the next file",
     [] {
       return Changed(TwoFiles(), [](TestArchive& a) {
         // Method 8 avoids the refusal of a stored file with two sizes. The data of a.map starts
         // at 35, so 10 bytes reach to 45, past the start of b.map's record at 39.
         a.entries[0].method = 8;
         a.entries[0].packedSize = 10;
       });
     },
     "\"a.map\" and \"b.map\" overlap"},
    {"two files on one entry's data",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].localOffset = 0; }); },
     "\"b.map\": its entry in the archive bears another name"},
    {"data reaching into the directory",
     [] {
       return Changed(TwoFiles(), [](TestArchive& a) {
         // The data of b.map starts at 74; 20 bytes end at 94, beyond the directory's start at 78
         // but still within the 202 bytes of the archive.
         a.entries[1].method = 8;
         a.entries[1].packedSize = 20;
       });
     },
     "overlaps the archive's directory"},
    {"data beyond the archive",
     [] {
       return Changed(TwoFiles(), [](TestArchive& a) {
         a.entries[1].method = 8;
         a.entries[1].packedSize = 100000;
       });
     },
     "its data lies outside the archive"},
    {"a local entry beyond the archive",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].localOffset = 9999; }); },
     "missing or damaged"},
    {"a local entry that is not one",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].localOffset = 2; }); },
     "missing or damaged"},
    {"a local entry of another name",
     [] { return Changed(TwoFiles(), [](TestArchive& a) { a.entries[1].localName = "c.map"; }); },
     "bears another name"},
};

TEST(ZipDirectory, RefusesDamagedHostileAndOversizedArchivesInWords) {
  for (const Refused& refused : RefusedArchives) {
    Result<std::vector<ZipEntry>> read = ReadZipDirectory(refused.archive());
    // Stops the test here, because an accepted archive has no error for the next check to read.
    ASSERT_FALSE(read) << refused.what << ": accepted";
    EXPECT_NE(read.error().find(refused.message), std::string::npos)
        << refused.what << ": " << read.error();
  }
}

TEST(ZipDirectory, ANameInAProblemShowsNoControlBytes) {
  TestArchive archive = TwoFiles();
  // A line feed and an escape byte; each must come out as one question mark, so that a name cannot
  // break up the text that shows it.
  archive.entries[0].name = "/a\nb\x1b";
  Result<std::vector<ZipEntry>> read = ReadZipDirectory(Build(archive));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "\"/a?b?\" is an absolute path; a world's paths lie below its folder");
}

}  // namespace
}  // namespace wander::platform::zip

// Builds the seed corpus of every fuzz target: make_seeds WORLD_FOLDER OUT_FOLDER.
//
// WORLD_FOLDER is a game folder (the bundled world, GD/WANDER of a drive C); when it is missing,
// the seeds come from the small hand-made files below alone. OUT_FOLDER/<target>/ receives one
// file per seed, named by a hash of its bytes. Pictures are made by the game's own encoder.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "graphics/graphic_format.hpp"
#include "sources/world_build.hpp"
#include "sources/world_template.hpp"
#include "support/game_archive.hpp"
#include "tiled/tiled_project.hpp"

namespace {

namespace fs = std::filesystem;
using wander::fuzzing::ArchiveFile;
using Seeds = std::vector<std::string>;

// The text with each line end a carriage return and line feed, as the game's files have them.
std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

std::string Repeat(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

std::string Grh(int widthBits, int height, const std::string& pixels,
                std::optional<int> payloadLength = std::nullopt) {
  return wander::graphics::EncodeGraphicFile(widthBits, height, pixels, payloadLength);
}

std::string PlainMap(int tile) {
  return Crlf(Repeat(std::to_string(tile) + "\n", 240));
}

std::string FixturePalette() {
  std::string text;
  for (int n = 0; n < 256; ++n) {
    text += std::to_string(n) + "," + std::to_string(n % 64) + ",0,0\n";
  }
  return Crlf(text);
}

std::string PortalFile() {
  return Crlf(
      "//grass\n7\n8\nforest\n\n\\\\\n//forest\n0\n8\ngrass\nNOSTAY\n"
      "5\n-1\ngrass\nSTAYX+2\n\\\\\n");
}

// Byte strings of the readers' edge cases: fields, quotes, line ends, Ctrl-Z, NUL, numbers.
const Seeds TextFiles = {
    "a,b\r\n", "  x  \r\n", "\"a, b\"\r\n", "\r\n", "a\r\nb\r\n", "a", "a\r\n\r\n",
    "a\r\n  ", "a\r\n\x1a" "b\r\n", "1\n2\n", "a\rb\r", "0 1\r\n", "abc\r\n", "12ab\r\n",
    "\"open\r\nquote", "\t a \t\r\n", std::string("x\0y\r\n", 5), "\n\r1\r\n", "1 , 2 ,3\r\n",
    "&HFFFF,&O17,1E999\r\n", "1.5%\r\n", "12%, 32768%\r\n", "3.4E38 3.5E38\r\n",
};

const Seeds Numbers = {
    "", "  12", "1 2", "12abc", "abc", "- 5", "+4", ".5", "1.2.3", "2E1", "2d1", "5E-1", "1E",
    "E5", "&H1F", "&hff", "&HFFFF", "&H8000", "&H10000", "&O17", "&17", "&O18", "&H 1", "12%",
    "1E999", "1.5%", "3.4E38", "1.7976931348623157e308", "1.7976931348623159e308", "4.9e-324",
    "2.4703282292062327e-324", "123456789012345678901", "0.000001", "&HFFFFFFFF", "&H100000000",
    "12&", "32768%", "-32768%", "0.1", "9007199254740993", "1e23", "8.589973e9", "\t\n 7\r8",
};

const Seeds Names = {
    "tile.lst", "maps\\grass.map", "tiles\\chars\\ashup.grh", "c:\\gd\\wander\\tiles\\*.grh",
    "..\\x", "\\abs\\file.txt", "/unix/style", "d:foo", "abcdefghij", "abcdefghi.map", "a.b.c",
    ".x", "a\"b", "x+y", "tiles\\", "..\\..\\..\\up", "maps\\.\\grass", "C:", "c:..",
    Repeat("aaaaaaaa.aaa\\", 10) + "x", "p?\\.", "*.*",
};

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of a game folder, oldest first (the order of the tile numbers), without tile.lst;
// none when the folder is missing.
std::vector<ArchiveFile> WorldFiles(const fs::path& world) {
  std::error_code status;
  if (!fs::is_directory(world, status)) {
    return {};
  }
  std::vector<std::tuple<fs::file_time_type, std::string, fs::path>> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(world, status)) {
    std::string name = entry.path().filename().string();
    std::ranges::transform(name, name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!entry.is_regular_file() || name == "tile.lst") {
      continue;
    }
    found.emplace_back(entry.last_write_time(), fs::relative(entry.path(), world).generic_string(),
                       entry.path());
  }
  std::ranges::sort(found);
  std::vector<ArchiveFile> files;
  for (const auto& [time, relative, path] : found) {
    files.emplace_back(relative, ReadWhole(path));
  }
  return files;
}

// The tests' fixture world: three tiles, the sprites, a palette, two maps and portals.
std::vector<ArchiveFile> FixtureWorld() {
  auto tile = [](int attribute) { return Grh(128, 16, std::string(256, static_cast<char>(attribute))); };
  return {
      {"tiles/grass.grh", tile(10)},
      {"tiles/sand.grh", tile(20)},
      {"tiles/wall.grh", tile(30)},
      {"tiles/chars/ashup.grh", tile(201)},
      {"tiles/chars/ashrt.grh", tile(202)},
      {"tiles/chars/ashdn.grh", tile(203)},
      {"tiles/chars/ashlt.grh", tile(204)},
      {"boundary.lst", Crlf("0\n0\n1\n")},
      {"colors.pal", FixturePalette()},
      {"maps/grass.map", PlainMap(1)},
      {"maps/forest.map", PlainMap(2)},
      {"portal.dat", PortalFile()},
  };
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A mode byte and two 32-bit little-endian numbers: a position of the picture fuzz target.
std::string Position(std::uint8_t mode, std::int32_t x, std::int32_t y) {
  std::string out(1, static_cast<char>(mode));
  for (std::int32_t value : {x, y}) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
      out += static_cast<char>((bits >> shift) & 0xFF);
    }
  }
  return out;
}

// The lines of a text split at each CR LF, at most count of them.
Seeds FirstLines(const std::string& text, std::size_t count) {
  Seeds lines;
  std::size_t start = 0;
  while (lines.size() < count) {
    std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 2;
  }
  return lines;
}

// A name for a seed made from its bytes (64-bit FNV-1a), so equal seeds are one file.
std::string SeedName(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// The files of a folder below it, as archive records ("tiles/grass.txt").
std::vector<ArchiveFile> FolderFiles(const fs::path& folder) {
  std::vector<ArchiveFile> files;
  std::error_code status;
  for (const auto& entry : fs::recursive_directory_iterator(folder, status)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(fs::relative(entry.path(), folder).generic_string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::ranges::sort(files);
  return files;
}

// The new world's sources as the world-source reader's seeds, and the Tiled project exported
// from them as the Tiled reader's: written into a scratch folder, read back, removed.
void SourceSeeds(std::map<std::string, Seeds>& seeds) {
  wander::tools::ScratchFolder scratch;
  fs::path sources = scratch.Path() / "src";
  fs::path project = scratch.Path() / "project";
  if (!wander::tools::WriteTemplate(sources)) {
    return;
  }
  std::vector<ArchiveFile> files = FolderFiles(sources);
  Seeds& worlds = seeds["world_source_fuzzer"];
  worlds.push_back(wander::fuzzing::ArchiveRecords(files));
  // Each file alone with the rest, cut short, so that each reader starts near its own faults.
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::vector<ArchiveFile> cut = files;
    cut[k].second.resize(cut[k].second.size() / 2);
    worlds.push_back(wander::fuzzing::ArchiveRecords(cut));
  }
  wander::tools::BuildRequest request;
  request.sources = sources;
  request.output = wander::tools::WorldLocation::GameFolder(scratch.Path() / "game");
  if (!wander::tools::BuildWorld(request).errors.empty() ||
      !wander::tools::tiled::ExportTiled(request.output, project).Ok()) {
    return;
  }
  Seeds& tiled = seeds["tiled_reader_fuzzer"];
  for (const auto& [name, data] : FolderFiles(project)) {
    if (EndsWith(name, ".tmx")) {
      tiled.push_back("\x01" + data);
    } else if (EndsWith(name, ".tsx")) {
      tiled.push_back("\x03" + data);
    }
  }
}

// Maps and tilesets in Tiled's JSON form, and the XML layer encodings export does not write.
const Seeds TiledFiles = {
    "\x00{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":20,\"height\":12,"
    "\"tilewidth\":16,\"tileheight\":16,\"tilesets\":[{\"firstgid\":1,\"source\":\"t.tsj\"}],"
    "\"layers\":[{\"type\":\"tilelayer\",\"name\":\"t\",\"width\":2,\"height\":1,"
    "\"data\":[1,2]},{\"type\":\"group\",\"layers\":[{\"type\":\"objectgroup\",\"objects\":"
    "[{\"id\":1,\"type\":\"portal\",\"x\":16,\"y\":0,\"width\":16,\"height\":16,"
    "\"properties\":[{\"name\":\"destination\",\"type\":\"string\",\"value\":\"a\"}]}]}]}]}",
    "\x00{\"type\":\"map\",\"layers\":[{\"type\":\"tilelayer\",\"width\":1,\"height\":1,"
    "\"encoding\":\"base64\",\"compression\":\"zlib\",\"data\":\"eJxjZGBgAAAACAAC\"}]}",
    "\x02{\"type\":\"tileset\",\"tilewidth\":16,\"tileheight\":16,\"tiles\":[{\"id\":0,"
    "\"image\":\"tiles/a.png\",\"imagewidth\":16,\"imageheight\":16,\"properties\":"
    "[{\"name\":\"blocking\",\"type\":\"bool\",\"value\":true}]}]}",
    "\x01<map width=\"20\" height=\"12\"><layer width=\"1\" height=\"1\"><data encoding=\"base64\" "
    "compression=\"gzip\">H4sIAAAAAAAAA2NkYGAAAHhJdOAEAAAA</data></layer><group><layer width=\"1\" "
    "height=\"1\"><data><tile gid=\"3\"/></data></layer></group></map>",
};

// Settings files and recordings: each kind of line, and the faults the readers name.
const Seeds SettingsFiles = {
    "fullscreen = false   # keep it windowed\r\nscale = 3\r\n",
    "; remark\n# remark\nbind = [\"W=up\", 'A=left' , S=down]\nhour = 22\n",
    "bind = [\"W=up\"\n",
    "[section]\nname = 'a # b'\n",
    "bind = [W=up,,A=left]\n",
};
const Seeds RecordingFiles = {
    "clock 22:10:00.00\nkeys left,x,chr:44,space,f1,ext:200,up,esc\n",
    "# a game\nclock 07:00:00.00\nkeys up@0,up@120,left@300,esc@900\ninput 1b410d0a00e0f0\n",
    "keys up@0\nkeys left\n",
    "input 000\n",
};

std::map<std::string, Seeds> MakeSeeds(const fs::path& world) {
  using namespace wander::fuzzing;
  std::map<std::string, Seeds> seeds;
  std::vector<ArchiveFile> bundled = WorldFiles(world);
  std::vector<ArchiveFile> fixture = FixtureWorld();
  std::vector<ArchiveFile> both = bundled;
  both.insert(both.end(), fixture.begin(), fixture.end());

  Seeds textFiles = TextFiles;
  Seeds pictures;
  Seeds maps;
  for (const auto& [name, data] : both) {
    (EndsWith(name, ".grh") ? pictures : textFiles).push_back(data);
    if (EndsWith(name, ".map")) {
      maps.push_back(data);
    }
  }
  pictures.resize(std::min<std::size_t>(pictures.size(), 12));
  pictures.push_back(Grh(128, 16, "", 0));
  pictures.push_back(Grh(128, 16, std::string(10, '\x05')));
  pictures.push_back(Grh(128, 16, std::string(256, '\x07'), 65535));
  pictures.push_back(Grh(320 * 8, 188, std::string(320 * 188, '\x01')));
  pictures.push_back(Grh(320 * 8, 200, std::string(60392, '\x02'), 60396));
  pictures.push_back(Grh(-8, 16, std::string(16, '\x03')));

  Seeds& numbers = seeds["numeric_value_fuzzer"];
  numbers = Numbers;
  for (const auto& [name, data] : bundled) {
    if (EndsWith(name, ".map")) {
      Seeds lines = FirstLines(data, 3);
      numbers.insert(numbers.end(), lines.begin(), lines.end());
    }
  }
  for (const char* target : {"read_field_fuzzer", "read_number_fuzzer", "read_line_fuzzer"}) {
    for (const std::string& data : textFiles) {
      seeds[target].push_back("\x07" + data);
    }
  }
  // The header search of the portal table: each map's header sought in each text file.
  for (const char* header : {"//GRASS", "//WOODS", "//CAVE", "//A"}) {
    std::string sought(header);
    for (const std::string& data : textFiles) {
      seeds["skip_fields_fuzzer"].push_back(std::string{'\x07', static_cast<char>(sought.size())} +
                                            sought + data);
    }
  }
  for (const std::string& name : Names) {
    for (int choice : {0x00, 0x01, 0x80}) {
      seeds["dos_name_fuzzer"].push_back(std::string(1, static_cast<char>(choice)) + name);
    }
  }
  const Seeds positions = {Position(0, 0, 0), Position(0, 304, 176), Position(2, 1217, 3),
                           Position(0, 320, 0)};
  for (const std::string& picture : pictures) {
    for (std::size_t p = 0; p < 2; ++p) {
      seeds["draw_graphic_fuzzer"].push_back(positions[p] + picture);
    }
  }
  for (std::size_t p = 2; p < positions.size(); ++p) {
    seeds["draw_graphic_fuzzer"].push_back(positions[p] + pictures.front());
  }
  Seeds& palettes = seeds["load_palette_fuzzer"];
  Seeds portalFiles;
  for (const auto& [name, data] : bundled) {
    if (name == "colors.pal") {
      palettes.push_back(data);
    }
    if (name == "portal.dat") {
      portalFiles.push_back(data);
    }
  }
  std::string palette = FixturePalette();
  palettes.push_back(palette);
  palettes.push_back(palette.substr(0, palette.size() - 20));
  palettes.push_back(Repeat("0 63 0 0 ", 256));
  maps.push_back(Crlf("2.5\n3.5\n7,abc\n1 2\n" + Repeat("1\n", 236)));
  maps.push_back(Repeat("1\n", 240));
  maps.push_back(PlainMap(9));
  seeds["load_map_fuzzer"] = maps;
  portalFiles.push_back(PortalFile());
  // The hero's row, column, and facing with the map name, before each table.
  const char setups[][3] = {{9, 10, 0}, {7, 10, 2}, {1, 4, 0}, {14, 2, 1}};
  for (const std::string& data : portalFiles) {
    for (const char* setup : setups) {
      seeds["portals_fuzzer"].push_back(std::string(setup, 3) + data);
    }
  }

  SourceSeeds(seeds);
  Seeds& tiled = seeds["tiled_reader_fuzzer"];
  tiled.insert(tiled.end(), TiledFiles.begin(), TiledFiles.end());
  seeds["settings_file_fuzzer"] = SettingsFiles;
  seeds["recording_fuzzer"] = RecordingFiles;

  Seeds& games = seeds["game_fuzzer"];
  games.push_back(GameArchive(fixture, {KeyUp, KeyUp, KeyLeft, KeyEsc}, false, 12));
  games.push_back(GameArchive(fixture, {'x', 27}, true, 22));
  if (!bundled.empty()) {
    std::vector<std::uint8_t> route;
    route.insert(route.end(), 8, KeyUp);
    route.insert(route.end(), 9, KeyLeft);
    route.insert(route.end(), 4, KeyDown);
    route.insert(route.end(), 20, KeyRight);
    route.push_back(KeyEsc);
    games.push_back(GameArchive(bundled, route, false, 12));
    games.push_back(GameArchive(bundled, {KeyDown, KeyDown, KeyDown}, false, 5));
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds WORLD_FOLDER OUT_FOLDER\n");
    return 2;
  }
  const fs::path out = argv[2];
  std::size_t written = 0;
  for (const auto& [target, items] : MakeSeeds(argv[1])) {
    std::error_code status;
    fs::create_directories(out / target, status);
    for (const std::string& data : items) {
      // Each seed is written under a scratch name and renamed, so no fuzzer reads half of one.
      fs::path seed = out / target / SeedName(data);
      fs::path scratch = seed;
      scratch += ".part";
      {
        std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        file.close();
        if (!file) {
          std::fprintf(stderr, "make_seeds: cannot write %s\n", scratch.c_str());
          return 1;
        }
      }
      fs::rename(scratch, seed, status);
      if (status) {
        std::fprintf(stderr, "make_seeds: cannot write %s: %s\n", seed.c_str(),
                     status.message().c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("make_seeds: %zu seeds in %s\n", written, out.c_str());
  return 0;
}

// Fuzzes the reader of world sources on any bytes: the input is a folder of files as records of
// a name length byte, the name ("/" between folders), a 16-bit little-endian data length and the
// data, written into a scratch folder of this process. A refusal gives its reason; a world read
// has 1 to 480 tiles, and every cell of its maps names one of them.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "sources/world_source.hpp"
#include "support/fuzz_machine.hpp"
#include "support/game_archive.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "wander-sources-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      wander::fuzzing::Fault("no scratch folder");
    }
    return fs::path(pattern);
  }();
  return folder;
}

// A name the record may write: relative, with no empty, "." or ".." component.
bool Writable(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/' ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  for (std::string_view rest = name; !rest.empty();) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") {
      return false;
    }
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wander::fuzzing::Fault;
  const fs::path& folder = ScratchFolder();
  std::error_code status;
  for (const auto& entry : fs::directory_iterator(folder, status)) {
    fs::remove_all(entry.path(), status);
  }
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view name;
  std::string_view bytes;
  while (wander::fuzzing::NextArchiveRecord(rest, name, bytes)) {
    if (!Writable(name)) {
      continue;
    }
    fs::path file = folder / std::string(name);
    fs::create_directories(file.parent_path(), status);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto world = wander::tools::ReadWorldSource(folder);
  if (!world) {
    if (world.error().empty()) {
      Fault("sources refused without a reason");
    }
    return 0;
  }
  if (world->tiles.empty() ||
      world->tiles.size() > static_cast<std::size_t>(wander::world::MaxTiles)) {
    Fault("a world of no tiles or more than the game numbers");
  }
  for (const auto& [mapName, map] : world->maps) {
    for (int tile : map.tiles) {
      if (tile < 1 || tile > static_cast<int>(world->tiles.size())) {
        Fault("a map cell names no tile of the manifest");
      }
    }
  }
  return 0;
}

// Fuzzes what opening a world file reads on any bytes: the archive's directory, every entry
// unpacked within the size the directory gives, and world.json. An entry unpacks to exactly its
// size or is refused in words, and a world.json that is read writes back to the same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/world_info.hpp"
#include "platform/zip/zip_directory.hpp"
#include "platform/zip/zip_entry.hpp"
#include "support/fuzz_machine.hpp"

namespace {

using wander::fuzzing::Fault;
using namespace wander::platform::zip;

bool SameInfo(const wander::app::WorldInfo& a, const wander::app::WorldInfo& b) {
  return a.name == b.name && a.author == b.author && a.licence == b.licence &&
         a.worldVersion == b.worldVersion && a.description == b.description &&
         a.tileOrder == b.tileOrder && a.hash == b.hash;
}

void CheckInfo(std::string_view json) {
  auto info = wander::app::ParseWorldInfo(json);
  if (!info) {
    if (info.error().empty()) {
      Fault("a refused world.json gives no words");
    }
    return;
  }
  auto again = wander::app::ParseWorldInfo(wander::app::WorldInfoJson(*info));
  if (!again || !SameInfo(*info, *again)) {
    Fault("world.json written back does not read as it was");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view archive(reinterpret_cast<const char*>(data), size);
  // The bytes themselves as world.json too: its reader meets them either way.
  CheckInfo(archive);
  auto entries = ReadZipDirectory(archive);
  if (!entries) {
    return 0;
  }
  for (const ZipEntry& entry : *entries) {
    auto bytes = ReadZipEntry(archive, entry);
    if (!bytes) {
      if (bytes.error().empty()) {
        Fault("a damaged entry is refused without words");
      }
      continue;
    }
    if (bytes->size() != entry.size) {
      Fault("an entry unpacks to another size than the directory says");
    }
    if (entry.path == wander::app::WorldInfoName) {
      CheckInfo(*bytes);
    }
  }
  return 0;
}

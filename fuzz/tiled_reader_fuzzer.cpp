// Fuzzes the readers of Tiled's files on any bytes: the first byte chooses the format (bit 0:
// XML, else JSON) and the kind (bit 1: a tileset, else a map). A refusal gives its reason; a map
// read holds no tile layer with more cells than a map of the game and one more, and none at all
// for a layer that declares more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_machine.hpp"
#include "tiled/tiled_files.hpp"
#include "world/game.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wander::tools::tiled;
  using wander::fuzzing::Fault;
  if (size == 0) {
    return 0;
  }
  bool xml = (data[0] & 1) != 0;
  bool tileset = (data[0] & 2) != 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (tileset) {
    auto read = ParseTiledTileset(bytes, xml, "project/tiles.tsx");
    if (!read && read.error().empty()) {
      Fault("a tileset refused without a reason");
    }
    return 0;
  }
  auto map = ParseTiledMap(bytes, xml, "project/maps/a.tmx");
  if (!map) {
    if (map.error().empty()) {
      Fault("a map refused without a reason");
    }
    return 0;
  }
  for (const TiledLayer& layer : map->layers) {
    if (layer.gids.size() > static_cast<std::size_t>(wander::world::MapCellCount) + 1) {
      Fault("a layer holds more cells than any map of the game");
    }
    long long cells = static_cast<long long>(layer.width) * layer.height;
    if ((layer.width < 0 || layer.height < 0 || cells > wander::world::MapCellCount) &&
        !layer.gids.empty()) {
      Fault("a layer refused for its size keeps cells");
    }
  }
  return 0;
}

// Fuzzes LoadPortals and CheckPortals on any "portal.dat" and hero position: the table is
// rebuilt alike every time, and a step ends with the hero placed or with a failure of the world.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/small_world.hpp"
#include "world/portal_table.hpp"
#include "world/portal_traversal.hpp"

namespace {

using wander::runtime::ErrorNumber;

constexpr std::size_t SetupBytes = 3;

const char* const MapNames[] = {"grass", "GRASS", "a", "c.txt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < SetupBytes) {
    return 0;
  }
  wander::fuzzing::SmallWorld small;
  small.Drive().AddFile(
      {"PORTAL.DAT"},
      std::string(reinterpret_cast<const char*>(data) + SetupBytes, size - SetupBytes));
  wander::world::GameContext& game = small.Game();
  wander::world::GameState& state = game.state;
  // Rows -1 and 12 and columns -1 and 20 lie just off the grid, where a step can take the hero.
  state.heroRow = static_cast<wander::runtime::Single>(data[0] % 16) - 2;
  state.heroCol = static_cast<wander::runtime::Single>(data[1] % 24) - 2;
  state.heroFacing = static_cast<wander::runtime::Single>(data[2] % 4 + 1);
  state.currentMap = MapNames[(data[2] >> 2) % 4];

  try {
    wander::world::LoadPortals(game);
  } catch (const wander::runtime::RuntimeError& error) {
    if (error.Number() != ErrorNumber::InputPastEndOfFile &&
        error.Number() != ErrorNumber::IllegalFunctionCall) {
      wander::fuzzing::Fault("LoadPortals failed with a number it cannot give");
    }
    return 0;
  }
  // Nothing is kept between calls: a second load builds the same table.
  const auto table = state.portalFields;
  wander::world::LoadPortals(game);
  for (int field = 1; field <= wander::world::PortalFieldCount; ++field) {
    if (*table.At(field) != *state.portalFields.At(field)) {
      wander::fuzzing::Fault("a second LoadPortals built another table");
    }
  }

  try {
    wander::world::CheckPortals(game);
  } catch (const wander::runtime::RuntimeError& error) {
    if (!wander::fuzzing::IsMapFailure(error.Number())) {
      wander::fuzzing::Fault("CheckPortals failed with a number it cannot give");
    }
    return 0;
  }
  if (!std::isfinite(state.heroRow) || !std::isfinite(state.heroCol)) {
    wander::fuzzing::Fault("a portal left the hero at a position that is no number");
  }
  return 0;
}

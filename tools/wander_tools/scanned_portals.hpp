// The records of the portal table that the game's portal scan reads.
#pragma once

#include <vector>

#include "world/game.hpp"
#include "world/portal_table.hpp"

namespace wander::tools {

// The index of the row field (1, 5, 9, ...) of every record CheckPortals looks at in the table
// of the map on screen, in scan order: those before the first empty row field, and at most the
// whole table.
inline std::vector<int> ScannedPortalRecords(const world::GameState& state) {
  std::vector<int> indices;
  for (int index = 1; index <= world::LastPortalRecordIndex; index += world::PortalRecordFields) {
    if (world::EndsPortalTable(state, index)) {
      break;
    }
    indices.push_back(index);
  }
  return indices;
}

// The 0-based place in the table of the record whose row field is at index.
constexpr int PortalRecordNumber(int index) {
  return (index - 1) / world::PortalRecordFields;
}

}  // namespace wander::tools

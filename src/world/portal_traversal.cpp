// Passing through portals.
#include "world/portal_traversal.hpp"

#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::FindText;
using runtime::StoreNumber;
using runtime::UpperCase;

namespace {

// The number after the first sign byte of the option.
Single OffsetAfter(const Text& option, const Text& sign) {
  int position = FindText(option, sign);
  Text rest = runtime::RightPart(option, runtime::TextLength(option) - position);
  return StoreNumber(runtime::NumericValue(rest));
}

void PlaceOnEntryEdge(GameState& state) {
  if (state.heroFacing == FacingUp) {
    state.heroRow = MapRows - 1;
  }
  if (state.heroFacing == FacingRight) {
    state.heroCol = 0;
  }
  if (state.heroFacing == FacingDown) {
    state.heroRow = 0;
  }
  if (state.heroFacing == FacingLeft) {
    state.heroCol = MapColumns - 1;
  }
}

// Moves the hero's row by an offset that counts with upSign for a hero facing up and against it
// for a hero facing down; facing right or left the row stays.
void ShiftRow(GameState& state, Single offset, int upSign) {
  if (state.heroFacing == FacingUp) {
    state.heroRow = StoreNumber(Extended{state.heroRow} + upSign * Extended{offset});
  }
  if (state.heroFacing == FacingDown) {
    state.heroRow = StoreNumber(Extended{state.heroRow} - upSign * Extended{offset});
  }
}

}  // namespace

void CheckPortals(GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::CheckPortals);
  GameState& state = game.state;

  // A full table has no empty record to end the scan; it ends after the last record instead.
  // The index counts in whole numbers far inside single precision, so an integer counts alike.
  for (int index = 1; index <= LastPortalRecordIndex; index += PortalRecordFields) {
    if (EndsPortalTable(state, index)) {
      return;
    }
    const PortalNumbers& numbers = ReadPortalNumbers(state, index);
    if (numbers.row != state.heroRow || numbers.column != state.heroCol) {
      continue;
    }
    // The record is a copy: the option applied is the matched one's, after the table is
    // replaced.
    PortalRecord record = ReadPortalRecord(state, index);
    Text& portalOption = record.option;
    LoadMap(game, record.destination);
    LoadPortals(game);
    if (runtime::TextEquals(UpperCase(portalOption), "NOSTAY")) {
      PlaceOnEntryEdge(state);
    }
    if (FindText(UpperCase(portalOption), "STAYX+") > 0) {
      portalOption = UpperCase(portalOption);
      ShiftRow(state, OffsetAfter(portalOption, "+"), -1);
    }
    if (FindText(UpperCase(portalOption), "STAYX-") > 0) {
      portalOption = UpperCase(portalOption);
      ShiftRow(state, OffsetAfter(portalOption, "-"), +1);
    }
  }
}

}  // namespace wander::world

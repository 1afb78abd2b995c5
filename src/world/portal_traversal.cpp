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

// The hero's position as the placement changes it: its row and column, and its facing.
struct Placement {
  Single& row;
  Single& col;
  Single facing;
};

void PlaceOnEntryEdge(Placement place) {
  if (place.facing == FacingUp) {
    place.row = MapRows - 1;
  }
  if (place.facing == FacingRight) {
    place.col = 0;
  }
  if (place.facing == FacingDown) {
    place.row = 0;
  }
  if (place.facing == FacingLeft) {
    place.col = MapColumns - 1;
  }
}

// Moves the hero's row by an offset that counts with upSign for a hero facing up and against it
// for a hero facing down; facing right or left the row stays.
void ShiftRow(Placement place, Single offset, int upSign) {
  if (place.facing == FacingUp) {
    place.row = StoreNumber(Extended{place.row} + upSign * Extended{offset});
  }
  if (place.facing == FacingDown) {
    place.row = StoreNumber(Extended{place.row} - upSign * Extended{offset});
  }
}

// Places the hero by the option of the portal it took. Each step changes the position as it
// goes, so a failing offset leaves the placements before it made.
void PlaceByOption(Text portalOption, Placement place) {
  if (runtime::TextEquals(UpperCase(portalOption), "NOSTAY")) {
    PlaceOnEntryEdge(place);
  }
  if (FindText(UpperCase(portalOption), "STAYX+") > 0) {
    portalOption = UpperCase(portalOption);
    ShiftRow(place, OffsetAfter(portalOption, "+"), -1);
  }
  if (FindText(UpperCase(portalOption), "STAYX-") > 0) {
    portalOption = UpperCase(portalOption);
    ShiftRow(place, OffsetAfter(portalOption, "-"), +1);
  }
}

}  // namespace

HeroPlace PortalLanding(const Text& portalOption, HeroPlace place) {
  PlaceByOption(portalOption, {place.row, place.col, place.facing});
  return place;
}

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
    state.mapNameOrigin =
        NameOrigin{state.portalFile, *state.portalFieldOffsets.At(index + 2), state.currentMap};
    LoadMap(game, record.destination);
    LoadPortals(game);
    state.mapNameOrigin.reset();
    PlaceByOption(record.option, {state.heroRow, state.heroCol, state.heroFacing});
  }
}

}  // namespace wander::world

// The portal file "portal.dat": the section of the current map read into portalFields.
#pragma once

#include "world/game.hpp"

namespace wander::world {

// The channel LoadPortals reads "portal.dat" on.
constexpr int PortalChannel = 1;
// The fields of one PortalRecord, and the index of the row field of the last record the table
// has room for (records start at 1, 5, 9, ...).
constexpr int PortalRecordFields = 4;
constexpr int LastPortalRecordIndex = PortalFieldCount - PortalRecordFields + 1;

// The four fields of one portal of the table, as texts.
struct PortalFields {
  Text row;
  Text column;
  Text destination;
  Text option;
};

// One portal of the table as CheckPortals reads it: the numeric values of the row and column
// fields, stored in single precision, and copies of the destination and option fields.
struct PortalRecord {
  Single row = 0;
  Single column = 0;
  Text destination;
  Text option;
};

// Whether the record whose row field is at index (1, 5, 9, ... up to LastPortalRecordIndex)
// ends the table: its row field is empty.
bool EndsPortalTable(const GameState& state, int index);

// The fields of the record whose row field is at index (1, 5, 9, ... up to
// LastPortalRecordIndex).
PortalFields ReadPortalFields(const GameState& state, int index);

// The record whose row field is at index (1, 5, 9, ... up to LastPortalRecordIndex). Fails as
// NumericValue does on a row or column text it cannot convert.
PortalRecord ReadPortalRecord(const GameState& state, int index);

// The row and column of the record whose row field is at index, as ReadPortalRecord gives
// them, converted once and used again for as long as the record's two texts stay the same.
// Fails as ReadPortalRecord does, the first time.
const PortalNumbers& ReadPortalNumbers(GameState& state, int index);

// Empties portalFields and fills it with the body lines of the section of currentMap: the
// lines after the header field "//" + name (letter case ignored) up to the first line holding
// "\\". Lines beyond the 960 fields of the table are read and not stored.
void LoadPortals(GameContext& game);

}  // namespace wander::world

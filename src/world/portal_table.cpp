// The portal file: the section of the current map read into portalFields.
#include "world/portal_table.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::StoreNumber;
using runtime::UpperCase;

// LoadPortals clears the table first, so the first field it did not fill reads as the end. An
// empty line in a row position ends the table as well. The index must lie in the table, since the
// result of At is not tested.
bool EndsPortalTable(const GameState& state, int index) {
  return state.portalFields.At(index)->empty();
}

PortalFields ReadPortalFields(const GameState& state, int index) {
  return {*state.portalFields.At(index), *state.portalFields.At(index + 1),
          *state.portalFields.At(index + 2), *state.portalFields.At(index + 3)};
}

namespace {

// A row or column text as a number of the table: its NumericValue in single precision.
Single FieldNumber(const Text& text) {
  return StoreNumber(runtime::NumericValue(text));
}

}  // namespace

PortalRecord ReadPortalRecord(const GameState& state, int index) {
  PortalFields fields = ReadPortalFields(state, index);
  PortalRecord record;
  record.row = FieldNumber(fields.row);
  record.column = FieldNumber(fields.column);
  record.destination = std::move(fields.destination);
  record.option = std::move(fields.option);
  return record;
}

const PortalNumbers& ReadPortalNumbers(GameState& state, int index) {
  const Text& rowText = *state.portalFields.At(index);
  const Text& columnText = *state.portalFields.At(index + 1);
  // Integer division turns row indices into slots: 1 gives 0, 5 gives 1, and the last, 957, gives
  // 239 of 240.
  PortalNumbers& numbers =
      state.portalNumbers.at(static_cast<std::size_t>(index / PortalRecordFields));
  if (numbers.known && numbers.rowText == rowText && numbers.columnText == columnText) {
    return numbers;
  }
  // Cleared until both numbers and both texts are stored: if a conversion throws, the half-updated
  // entry is not reused and the next call converts again.
  numbers.known = false;
  numbers.row = FieldNumber(rowText);
  numbers.column = FieldNumber(columnText);
  numbers.rowText = rowText;
  numbers.columnText = columnText;
  numbers.known = true;
  return numbers;
}

void LoadPortals(GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::LoadPortals);
  GameState& state = game.state;
  runtime::InputChannels& channels = game.machine.channels;

  // Without this, a section shorter than the previous map's would be followed by that map's old
  // records.
  for (int index = 1; index <= PortalFieldCount; ++index) {
    state.portalFields.At(index)->clear();
  }
  Single portalCount = 0;

  channels.OpenForInput("portal.dat", PortalChannel);
  state.portalFile = game.machine.drive.NotedFile();
  // For the map "grass" the header is "//GRASS".
  const Text header = runtime::Concat("//", UpperCase(state.currentMap));
  // Fields are read until one equals the header; none of them is kept.
  channels.SkipFieldsUntil(PortalChannel, header);
  Text portalLine;

  for (;;) {
    // Taken before the read, which moves the channel on, so that it marks the start of the line.
    std::size_t offset = channels.Offset(PortalChannel);
    portalLine = channels.ReadLine(PortalChannel);
    // The literal is two backslashes; they end the section wherever they stand in the line, and
    // that line is not stored.
    if (runtime::FindText(portalLine, "\\\\") > 0) {
      break;
    }
    portalCount = StoreNumber(Extended{portalCount} + 1);
    if (portalCount <= PortalFieldCount) {
      int index = runtime::RoundToInteger(portalCount);
      *state.portalFields.At(index) = portalLine;
      *state.portalFieldOffsets.At(index) = offset;
    }
  }
  channels.CloseChannel(PortalChannel);
}

}  // namespace wander::world

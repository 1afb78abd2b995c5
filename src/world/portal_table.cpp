// The portal file: the section of the current map read into portalFields.
#include "world/portal_table.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::StoreNumber;
using runtime::UpperCase;

bool EndsPortalTable(const GameState& state, int index) {
  return state.portalFields.At(index)->empty();
}

PortalFields ReadPortalFields(const GameState& state, int index) {
  return {*state.portalFields.At(index), *state.portalFields.At(index + 1),
          *state.portalFields.At(index + 2), *state.portalFields.At(index + 3)};
}

PortalRecord ReadPortalRecord(const GameState& state, int index) {
  PortalFields fields = ReadPortalFields(state, index);
  PortalRecord record;
  record.row = StoreNumber(runtime::NumericValue(fields.row));
  record.column = StoreNumber(runtime::NumericValue(fields.column));
  record.destination = std::move(fields.destination);
  record.option = std::move(fields.option);
  return record;
}

void LoadPortals(Game& game) {
  runtime::RoutineScope scope(runtime::Routine::LoadPortals);
  GameState& state = game.state;
  runtime::InputChannels& channels = game.machine.channels;

  for (int index = 1; index <= PortalFieldCount; ++index) {
    state.portalFields.At(index)->clear();
  }
  Single portalCount = 0;

  channels.OpenForInput("portal.dat", PortalChannel);
  const Text header = runtime::Concat("//", UpperCase(state.currentMap));
  Text portalLine;
  do {
    portalLine = channels.ReadField(PortalChannel);
  } while (!runtime::TextEquals(UpperCase(portalLine), header));

  for (;;) {
    portalLine = channels.ReadLine(PortalChannel);
    if (runtime::FindText(portalLine, "\\\\") > 0) {
      break;
    }
    portalCount = StoreNumber(Extended{portalCount} + 1);
    if (portalCount <= PortalFieldCount) {
      *state.portalFields.At(runtime::RoundToInteger(portalCount)) = portalLine;
    }
  }
  channels.CloseChannel(PortalChannel);
}

}  // namespace wander::world

// The portal file: the section of the current map read into portalFields.
#include "world/portal_table.hpp"

namespace wander::world {

using runtime::Extended;
using runtime::StoreNumber;
using runtime::UpperCase;

void LoadPortals(Game& game) {
  runtime::RoutineScope scope(runtime::Routine::LoadPortals);
  GameState& state = game.state;
  runtime::InputChannels& channels = game.machine.channels;

  for (int index = 1; index <= PortalFieldCount; ++index) {
    state.portalFields.At(index)->clear();
  }
  Single portalCount = 0;

  channels.OpenForInput("portal.dat", 1);
  const Text header = runtime::Concat("//", UpperCase(state.currentMap));
  Text portalLine;
  do {
    portalLine = channels.ReadField(1);
  } while (!runtime::TextEquals(UpperCase(portalLine), header));

  for (;;) {
    portalLine = channels.ReadLine(1);
    if (runtime::FindText(portalLine, "\\\\") > 0) {
      break;
    }
    portalCount = StoreNumber(Extended{portalCount} + 1);
    if (portalCount <= PortalFieldCount) {
      *state.portalFields.At(runtime::RoundToInteger(portalCount)) = portalLine;
    }
  }
  channels.CloseChannel(1);
}

}  // namespace wander::world

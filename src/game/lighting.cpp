// The time-of-day lighting.
#include "game/lighting.hpp"

#include "runtime/keyboard.hpp"

namespace wander::game {

namespace {

struct LightingPeriod {
  bool (*holds)(runtime::Single hour);
  graphics::PaletteColour attribute2;
  graphics::PaletteColour attribute10;
};

// Each row is tested on its own, in this order; for a whole hour exactly one holds.
constexpr LightingPeriod periods[] = {
    {[](runtime::Single h) { return h >= 6 && h <= 8; }, 406832, 1518394},    // morning
    {[](runtime::Single h) { return h >= 9 && h <= 12; }, 340482, 336642},    // day
    {[](runtime::Single h) { return h >= 13 && h <= 18; }, 340482, 332802},   // afternoon
    {[](runtime::Single h) { return h >= 19 && h <= 21; }, 406832, 3484474},  // evening
    {[](runtime::Single h) { return h >= 22 || h <= 5; }, 3276838, 657930},   // night
};

}  // namespace

void Lighting(world::GameContext& game) {
  runtime::RoutineScope scope(runtime::Routine::Lighting);
  runtime::Text clock = runtime::ClockText(game.machine);
  game.state.hourOfDay =
      runtime::StoreNumber(runtime::NumericValue(runtime::MiddlePart(clock, 1, 2)));
  for (const LightingPeriod& period : periods) {
    if (period.holds(game.state.hourOfDay)) {
      game.screen.SetPaletteAttribute(2, period.attribute2);
      game.screen.SetPaletteAttribute(10, period.attribute10);
    }
  }
}

}  // namespace wander::game

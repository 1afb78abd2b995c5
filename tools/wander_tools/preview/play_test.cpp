// The play-test: a session of the game kept between keys, walked by the game's own pass.
#include "play_test.hpp"

#include "game/game_main.hpp"
#include "game/movement.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::tools::preview {

namespace {

// Keeps one game session alive between key presses and turns each arrow into one pass of the
// game's own key handling. The constructor starts the game, puts the hero on the start cell and
// loads the viewed map and its portals; a first pass with an empty key then fills the frame. Each
// later step sends the key text for a facing through that same pass. Both places that can fail
// catch the runtime error and put a failure frame in place of the picture, which ends further
// steps.
runtime::Single FacingOf(PlayArrow arrow) {
  switch (arrow) {
    case PlayArrow::Up:
      return world::FacingUp;
    case PlayArrow::Down:
      return world::FacingDown;
    case PlayArrow::Left:
      return world::FacingLeft;
    case PlayArrow::Right:
      break;
  }
  return world::FacingRight;
}

std::string FacingName(runtime::Single facing) {
  if (facing == world::FacingUp) {
    return "up";
  }
  if (facing == world::FacingDown) {
    return "down";
  }
  if (facing == world::FacingLeft) {
    return "left";
  }
  return facing == world::FacingRight ? "right" : "?";
}

// Relies on std::to_string writing six decimals, so a point is there to stop the trimming of
// zeros: 8.5 goes from "8.500000" to "8.5", and 10 from "10.000000" to "10." and then "10".
std::string Number(runtime::Single value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  return text;
}

}  // namespace

PlayTest::PlayTest(const WorldLocation& location, const PreviewView& view)
    : session_(std::make_unique<ToolSession>(location, view.hour)) {
  try {
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    // The game's start-up, with the map shown in place of the first map.
    session_->StartUp();
    world::GameState& state = session_->State();
    // Written after StartUp, so the start cell and facing replace whatever the start-up left, and
    // before the first pass, which reads the hero's state.
    state.heroRow = world::StartRow;
    state.heroCol = world::StartCol;
    state.heroFacing = world::StartFacing;
    runtime::Text name = view.map;
    world::LoadMap(session_->Game(), name);
    world::LoadPortals(session_->Game());
  } catch (const runtime::RuntimeError& failure) {
    frame_ = FailureFrame("The game stops at the map " + view.map + ":", {ReportLine(failure)});
    return;
  }
  // A key that is no arrow, as the game takes it: the hero drawn where it stands.
  Pass(runtime::Text{});
}

void PlayTest::Step(PlayArrow arrow) {
  if (!frame_.failed) {
    Pass(game::ArrowKeyText(FacingOf(arrow)));
  }
}

void PlayTest::Pass(const runtime::Text& key) {
  world::GameState& state = session_->State();
  try {
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    game::TakeHeroCell(session_->Game());
    game::HandleKey(session_->Game(), key);
    // Reached only when the whole pass succeeded, so a pass that throws never leaves its
    // half-finished screen in the frame.
    frame_.screen = session_->Screen().Memory();
  } catch (const runtime::RuntimeError& failure) {
    frame_ = FailureFrame("The game stops in the play-test on " + state.currentMap + ":",
                          {ReportLine(failure)});
  }
}

std::string PlayTest::Status() const {
  if (frame_.failed) {
    std::string line = "play-test: the game stops here";
    for (const std::string& text : frame_.failure) {
      line += ": " + text;
    }
    return line;
  }
  const world::GameState& state = session_->State();
  return "play-test: " + state.currentMap + ", row " + Number(state.heroRow) + ", column " +
         Number(state.heroCol) + ", facing " + FacingName(state.heroFacing);
}

}  // namespace wander::tools::preview

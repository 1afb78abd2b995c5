// The preview's play-test: the hero dropped on the map shown and walked by the game's own pass
// of the main loop, through portals to other maps, at the hour shown.
#pragma once

#include <memory>
#include <string>

#include "preview_frame.hpp"
#include "tool_session.hpp"

namespace wander::tools::preview {

// The four arrows the play-test walks with.
enum class PlayArrow { Up, Down, Left, Right };

class PlayTest {
 public:
  // Opens the world at the view's hour and drops the hero, facing up, at the game's start cell
  // on the view's map. A failure on the way is what Frame shows from then on.
  PlayTest(const WorldLocation& location, const PreviewView& view);

  // One pass of the game's main loop for the arrow; nothing once the game has failed.
  void Step(PlayArrow arrow);

  // The screen as the game left it, or the failure that stopped it.
  const PreviewFrame& Frame() const { return frame_; }
  // One line of where the hero is: "play-test: grass, row 8, column 8, facing up", or the
  // failure that stopped the game.
  std::string Status() const;

 private:
  // Runs one pass of the main loop for the key text, then keeps its screen or its failure.
  void Pass(const runtime::Text& key);

  std::unique_ptr<ToolSession> session_;
  PreviewFrame frame_;
};

}  // namespace wander::tools::preview

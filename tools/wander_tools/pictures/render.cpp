// A map drawn as the game draws it.
#include "render.hpp"

#include "game/movement.hpp"
#include "graphics/graphic_file.hpp"
#include "tool_session.hpp"
#include "world/map_file.hpp"

namespace wander::tools {

// Runs the steps in the order the game needs: start-up, then the map, then the hero. No error is
// caught here, so a RuntimeError from any step reaches the caller.
platform::VideoMemory RenderMap(const WorldLocation& location, const runtime::Text& map, int hour,
                                const std::optional<HeroPlacement>& hero) {
  ToolSession session(location, hour);
  session.StartUp();
  runtime::Text name = map;
  {
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    world::LoadMap(session.Game(), name);
  }
  if (hero) {
    runtime::RoutineScope scope(runtime::Routine::MovementStep);
    runtime::Text sprite = game::SpriteFile(static_cast<runtime::Single>(hero->facing));
    // Drawn after the map so that the sprite lies over it. The position is in pixels, hence cell
    // times tile size.
    graphics::DrawGraphic(session.Machine(), session.Screen(),
                          static_cast<runtime::Single>(hero->col * world::TileSize),
                          static_cast<runtime::Single>(hero->row * world::TileSize), sprite);
  }
  // Returned by value, since the session that owns the screen ends with this function.
  return session.Screen().Memory();
}

}  // namespace wander::tools

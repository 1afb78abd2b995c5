// A map drawn as the game draws it: start-up, the palette and the hour's colours, then LoadMap.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/platform.hpp"
#include "runtime/text.hpp"

#include "tool_session.hpp"

namespace wander::tools {

struct HeroPlacement {
  int row = 8;     // 0..11
  int col = 8;     // 0..19
  int facing = 1;  // 1 up, 2 right, 3 down, 4 left
};

// The screen after the game's start-up with the clock at the given hour (0..23) and LoadMap of
// the named map, with the hero sprite drawn on its cell if one is given. Throws
// runtime::RuntimeError where the game would fail.
platform::VideoMemory RenderMap(const WorldLocation& location, const runtime::Text& map, int hour,
                                const std::optional<HeroPlacement>& hero);

}  // namespace wander::tools

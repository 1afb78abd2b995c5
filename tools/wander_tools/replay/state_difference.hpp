// Where the end of a replay differs from the end expected: the state as JSON, the frame by pixel.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/png/png_image.hpp"
#include "platform/result.hpp"

namespace wander::tools::replay {

// The first place where the state actualJson differs from expectedJson, as "heroRow: expected
// 3, got 5": the path of keys and [indices] to it, then both values as JSON. The keys of
// expected come first, in its order, then keys only actual has. Numbers compare by value (3 and
// 3.0 are the same). Empty when they are the same; the problem when either is no JSON.
platform::Result<std::string> FirstStateDifference(std::string_view expectedJson,
                                                   std::string_view actualJson);

// The first pixel, top row first, where the replay's screen differs from the expected frame, as
// "frame: pixel (x 12, y 40): expected attribute 3, got 7"; a frame of another size, or no frame
// at all (the game ended before its graphics mode), is a difference too. Empty when they agree.
std::string FirstFrameDifference(const platform::IndexedImage& expected,
                                 const std::optional<platform::IndexedImage>& actual);

}  // namespace wander::tools::replay

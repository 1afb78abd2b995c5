// Golden pictures: a frame compared with a reference PNG kept in tests/golden/.
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace wander::testing {

// Compares the screen (pixels and palette) with tests/golden/<name>.png. When the reference is
// missing it is written and the test fails; on a mismatch <name>-actual.png is written into the
// build folder's golden/.
// Returns true when they match.
bool MatchesGolden(const platform::VideoMemory& video, const std::string& name,
                   std::string& message);

}  // namespace wander::testing

// Decimal digits scaled by a power of ten, rounded once to the extended format.
#pragma once

#include <cstdint>

#include "runtime/extended.hpp"

namespace wander::runtime {

// digits × 10^exponent, rounded once to the extended format, for any exponent. Beyond 10^400
// the result is infinite and below 10^-400 it is zero: both lie beyond double precision, the
// widest format the game converts the result into.
Extended DecimalScaled(std::uint64_t digits, int exponent);

}  // namespace wander::runtime

// Runs a piece of game code and tells which failure, if any, it raised.
#pragma once

#include <functional>
#include <optional>

#include "runtime/errors.hpp"

namespace wander::testing {

// The error number of the RuntimeError that action raises, or nothing when it returns normally.
// Any other exception passes through, so that a stray one fails the test loudly.
inline std::optional<int> ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const runtime::RuntimeError& error) {
    return static_cast<int>(error.Number());
  }
  return std::nullopt;
}

}  // namespace wander::testing

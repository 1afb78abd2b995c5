// A screen whose neighbouring pixels and DAC components all differ, for pictures of the screen.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace wander::testing {

// Every pixel a different attribute from its neighbours, every DAC component in use.
inline platform::VideoMemory PatternedScreen() {
  platform::VideoMemory memory;
  for (int y = 0; y < platform::ScreenHeight; ++y) {
    for (int x = 0; x < platform::ScreenWidth; ++x) {
      memory.frameBuffer[y * platform::ScreenWidth + x] =
          static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
    }
  }
  for (std::size_t i = 0; i < memory.dacRegisters.size(); ++i) {
    memory.dacRegisters[i] = static_cast<std::uint8_t>((i * 5) % 64);
  }
  return memory;
}

}  // namespace wander::testing

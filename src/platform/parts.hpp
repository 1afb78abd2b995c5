// The parts a backend is made of beside its display: where the console's text goes, where
// keystrokes and standard input come from, and the clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace wander::platform {

// Standard output: where the console's text goes.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Keystrokes in the order they were typed.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next keystroke, if one is waiting; never waits.
  virtual std::optional<Keystroke> Take() = 0;
  // Whether any keystroke is still to come.
  virtual bool AnyLeft() const = 0;
};

// Standard input, when it is a file or a pipe instead of the console.
class StandardInput {
 public:
  virtual ~StandardInput() = default;
  // Whether the handle is the console (the keyboard), so that keys come from a KeySource.
  virtual bool IsConsole() = 0;
  // The next byte, waiting for it; nullopt at the end of the input.
  virtual std::optional<std::uint8_t> Read() = 0;
};

// The local time of day.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
};

}  // namespace wander::platform

// The host's standard streams and clock as parts of a backend.
#pragma once

#include <optional>
#include <string_view>

#include "platform/parts.hpp"

namespace wander::platform {

// Standard output, descriptor 1. A closed or full output loses the text; the game goes on.
class HostStandardOutput final : public OutputSink {
 public:
  void Write(std::string_view bytes) override;
  // Whether standard output counts as the console (see DescriptorIsConsole).
  static bool IsConsole();
};

// Standard input, descriptor 0. Once the process is asked to end (EndInputOnTerminationSignals),
// a read gives no byte, as at the end of the input, even one already waiting.
class HostStandardInput final : public StandardInput {
 public:
  bool IsConsole() override;
  std::optional<std::uint8_t> Read() override;
};

// Makes SIGHUP, SIGTERM and SIGINT end the game as the end of its input does (its state and
// screenshot are written), instead of killing the process: a read of standard input then ends.
// For a game without a window, whose only wait is that read.
void EndInputOnTerminationSignals();

// The host's local time, or a fixed time if one is given.
class HostClock final : public Clock {
 public:
  explicit HostClock(std::optional<TimeOfDay> fixed = std::nullopt) : fixed_(fixed) {}
  TimeOfDay Now() override;

 private:
  std::optional<TimeOfDay> fixed_;
};

// The one way a program reports a host problem (no display, a folder that is not there, an
// output that cannot be written): "program: message" on a line of standard error.
void ReportProblem(std::string_view program, std::string_view message);

// Whether a file descriptor counts as the console: anything but a regular file or a pipe (a
// terminal, /dev/null, a socket, or a descriptor that is not open).
bool DescriptorIsConsole(int descriptor);

}  // namespace wander::platform

// The headless backend: the display in memory only, made from a drive, an output sink and
// options.
#pragma once

#include <functional>
#include <vector>

#include "platform/memory/memory_parts.hpp"
#include "platform/parts.hpp"
#include "platform/platform.hpp"

namespace wander::platform {

struct HeadlessOptions {
  // The key script, delivered in order; once it is used up no key will ever come.
  std::vector<Keystroke> keys{};
  // Where keystrokes come from instead of the script, if set.
  KeySource* keySource = nullptr;
  // The time of day the clock reports, unless a clock is given.
  TimeOfDay time{12, 0, 0, 0};
  Clock* clock = nullptr;
  // Standard input; if none is given it is the console, on which only the keys are typed.
  StandardInput* standardInput = nullptr;
  // Whether the display offers the graphics mode.
  bool offersGraphics = true;
  // Called each time the game enters the graphics mode, before the display answers.
  std::function<void()> atGraphicsMode{};
};

// A real backend without a window: the game's screen lives in the memory the game gives it,
// keystrokes come from the key source, and the console is the output sink alone (never the
// display, and never a console a prompt would wait on). Every part given must outlive it.
class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform(DriveFiles& drive, OutputSink& output, HeadlessOptions options = {});

  std::optional<Keystroke> TakeKeystroke() override { return keys_.Take(); }
  // Without a key left no key will ever come.
  bool WaitForKeystroke() override { return keys_.AnyLeft(); }
  void WaitForAnyKey() override {}
  bool StandardInputIsConsole() override { return input_.IsConsole(); }
  bool StandardOutputIsConsole() override { return false; }
  std::optional<std::uint8_t> ReadStandardInput() override { return input_.Read(); }
  void WriteStandardOutput(std::string_view bytes) override { output_.Write(bytes); }
  TimeOfDay LocalTime() override { return clock_.Now(); }
  bool EnterGraphicsMode(const VideoMemory& memory) override;
  void LeaveGraphicsMode() override {}
  bool DisplayShowsConsole() override { return false; }
  DriveFiles& DriveC() override { return drive_; }

 private:
  HeadlessOptions options_;
  ScriptedKeys script_;
  FixedClock fixedClock_;
  MemoryInput console_{true};
  DriveFiles& drive_;
  OutputSink& output_;
  KeySource& keys_;
  Clock& clock_;
  StandardInput& input_;
};

}  // namespace wander::platform

// The headless backend: the display in memory only, keys from a script.
#pragma once

#include "platform/host/host_platform.hpp"

namespace wander::platform {

// A real backend without a window: the game's screen lives in memory, keystrokes come from the
// script, and the console is standard output alone (never the display).
class HeadlessPlatform : public HostPlatform {
 public:
  explicit HeadlessPlatform(HostOptions options) : HostPlatform(std::move(options)) {}

  std::optional<Keystroke> TakeKeystroke() override { return TakeScriptedKey(); }
  // Without a script left no key will ever come.
  bool WaitForKeystroke() override { return ScriptedKeysLeft(); }
  void WaitForAnyKey() override {}
  bool StandardOutputIsConsole() override { return false; }
  bool EnterGraphicsMode(const VideoMemory&) override { return true; }
  void LeaveGraphicsMode() override {}
  bool DisplayShowsConsole() override { return false; }
};

}  // namespace wander::platform

// The browser backend: the canvas of the page, its key events, its clock and a world in memory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/memory/memory_drive.hpp"
#include "platform/platform.hpp"

namespace wander::platform::web {

// Keys come from the page's key events, as the window gives them; the display is the page's
// canvas; the console is the browser's log and, in graphics mode, the canvas. Waiting costs no
// CPU: the game is suspended on a promise that the next key event (or a new world) resolves.
class WebPlatform final : public Platform {
 public:
  // fixedClock: the time the clock reports, if fixed (from the page's address).
  explicit WebPlatform(std::optional<TimeOfDay> fixedClock) : fixedClock_(fixedClock) {}

  std::optional<Keystroke> TakeKeystroke() override;
  // False once the page has asked for the run to end (another world was opened).
  bool WaitForKeystroke() override;
  void WaitForAnyKey() override;
  bool StandardInputIsConsole() override { return true; }
  bool StandardOutputIsConsole() override { return true; }
  std::optional<std::uint8_t> ReadStandardInput() override { return std::nullopt; }
  void WriteStandardOutput(std::string_view bytes) override;
  TimeOfDay LocalTime() override;
  bool EnterGraphicsMode(const VideoMemory& memory) override;
  void LeaveGraphicsMode() override;
  bool DisplayShowsConsole() override { return true; }
  DriveFiles& DriveC() override { return drive_; }

  MemoryDrive& Drive() { return drive_; }
  // Called before every keystroke the game asks for, when the last key's pass is done: the
  // page follows the game from there.
  void SetBeforeEachKey(std::function<void()> hook) { beforeEachKey_ = std::move(hook); }
  // The screen as it stands, as an indexed PNG; empty outside graphics mode.
  std::string ScreenshotPng() const;

 private:
  void Present() const;

  std::optional<TimeOfDay> fixedClock_;
  MemoryDrive drive_;
  const VideoMemory* memory_ = nullptr;
  std::function<void()> beforeEachKey_;
};

}  // namespace wander::platform::web

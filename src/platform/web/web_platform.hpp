// The browser backend: the canvas of the page, its key events, its clock and a world in memory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/memory/memory_drive.hpp"
#include "platform/platform.hpp"

namespace wander::platform::web {

// A screen that draws the console's text while the display is not in the graphics mode: the
// page has no terminal, so the text screen is what the canvas shows then.
class TextScreen {
 public:
  virtual ~TextScreen() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual const VideoMemory& Memory() const = 0;
};

// Keys come from the page's key events, as the window gives them; the display is the page's
// canvas; the console is the browser's log and the canvas: in graphics mode the game's screen,
// outside it the text screen. Waiting costs no CPU: the game is suspended on a promise that the
// next key event (or a new world) resolves.
class WebPlatform final : public Platform {
 public:
  // fixedClock: the time the clock reports, if fixed (from the page's address); textScreen:
  // where the console's text outside the graphics mode is drawn, which must outlive the
  // platform.
  WebPlatform(std::optional<TimeOfDay> fixedClock, TextScreen& textScreen)
      : fixedClock_(fixedClock), textScreen_(textScreen) {}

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
  // Draws on the canvas what the display shows: the graphics mode's screen, or the text
  // screen once text was written outside the mode; nothing before either.
  void Present() const;
  // Leaves the last picture on the canvas when the graphics mode is left (a failure's report,
  // to be read beside its end) instead of clearing it.
  void KeepPictureAtEnd() { keepPicture_ = true; }
  // The screen as it stands, as an indexed PNG; empty while nothing is shown.
  std::string ScreenshotPng() const;

 private:
  const VideoMemory* Shown() const;

  std::optional<TimeOfDay> fixedClock_;
  TextScreen& textScreen_;
  MemoryDrive drive_;
  const VideoMemory* memory_ = nullptr;
  std::function<void()> beforeEachKey_;
  bool textShown_ = false;
  bool keepPicture_ = false;
};

}  // namespace wander::platform::web

// What the window backend is made from: the parts it shares with the host and its own options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard/key_bindings.hpp"
#include "platform/parts.hpp"
#include "platform/platform.hpp"

namespace wander::platform {

// The parts of the window backend that are not the window's own; each must outlive it.
struct WindowParts {
  DriveFiles& drive;
  OutputSink& output;  // standard output
  StandardInput& standardInput;
  Clock& clock;
  // Whether standard output counts as the console (a terminal, not a file or a pipe).
  bool outputIsConsole = false;
  // Keystrokes delivered before the window's own, in order; with the times they are due
  // (milliseconds from the game's first wait for a key, one per key), at that pace, until the
  // player presses a key of their own, after which the player's keys go on.
  std::vector<Keystroke> scriptedKeys{};
  std::vector<std::uint32_t> scriptedKeyTimesMs{};
};

struct WindowOptions {
  // Size of the picture in whole multiples of 320 x 240 (or 320 x 200 with square pixels);
  // 0 chooses the largest multiple that fits in about 80% of the desktop. A multiple larger
  // than the desktop is reduced to the largest that fits, with a line on standard error.
  int scale = 0;
  bool fullscreen = false;  // start in desktop full screen
  // Show the pixels square (a 320 x 200 shape) instead of 1.2 times as tall as wide, the 4:3
  // shape the picture had on the monitors of its day.
  bool squarePixels = false;
  // Where the screenshot keys write, made when the first is taken; empty: the current folder
  // when the backend is made.
  std::filesystem::path screenshotFolder;
  // Also write the picture as the window shows it (4:3 unless square pixels, scaled), beside
  // the screen's own 320 x 200 one.
  bool screenshotAsShown = false;
  // A second screenshot key besides Print Screen, which desktops often keep for themselves: its
  // USB usage number (KeyUsageNamed), or 0 for none.
  int screenshotKey = 0;
  // Host keys bound to game keys (key_bindings.hpp); empty: none at all, every key as itself.
  std::vector<KeyBinding> bindings;
  // How fast timed scripted keys are played: 1 at their pace, 2 twice as fast, 0 at once.
  double replaySpeed = 1.0;
  // The game controller button that gives Esc (PadButtonNamed).
  int padEscButton = 4;  // Back
  // Told the new state each time the player switches full screen on or off; gives a notice to
  // show when remembering it failed, else the empty text.
  std::function<std::string(bool fullscreen)> fullscreenChanged;
  // The window's title, naming the world.
  std::string title = "Wander";
  // Notices drawn over the picture for about two seconds (a screenshot saved, full screen
  // switched, a setting not remembered), and until the first key a hint to press one. They are
  // drawn on a copy of the picture as shown, never on the game's screen, so they are in no
  // screenshot of it, no state and no recording.
  bool notices = true;
  // Draws the lines over the picture (a copy of the game's video memory); without it, no notice
  // is shown.
  std::function<void(VideoMemory& picture, const std::vector<std::string>& lines)> drawNotices;
  // Called when the connection to the display is lost; must not return (without it the process
  // ends with DisplayLostStatus).
  std::function<void()> displayLost;
};

// The exit status of a run whose display went away.
constexpr int DisplayLostStatus = 3;

}  // namespace wander::platform

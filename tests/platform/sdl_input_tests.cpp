// Tests of the window's inputs besides the keyboard's own keys: bindings and game controllers,
// the controllers both from made-up events and as a virtual pad playing a whole game.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard/key_bindings.hpp"
#include "platform/keyboard/key_usage_names.hpp"
#include "platform/sdl/sdl_pad.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "support/game_run.hpp"
#include "support/window_parts.hpp"

namespace wander::platform {
namespace {

const KeyBinding* BindingOf(const std::vector<KeyBinding>& bindings, SDL_Scancode key) {
  for (const KeyBinding& binding : bindings) {
    if (binding.usbKey == key) {
      return &binding;
    }
  }
  return nullptr;
}

TEST(SdlBindings, AddToTheDefaultsAndReplaceOrTakeBackABinding) {
  auto bindings = BindingsWith({"W=up", "a = left", "keypad 8=down", "Escape=none"});
  ASSERT_TRUE(bindings) << bindings.error();
  struct Case {
    SDL_Scancode key;
    int charCode;  // -1: not bound, or taken back
    int scanCode;
  };
  const Case cases[] = {
      {SDL_SCANCODE_UP, 0, 72},     {SDL_SCANCODE_RIGHT, 0, 77}, {SDL_SCANCODE_KP_2, 0, 80},
      {SDL_SCANCODE_W, 0, 72},      {SDL_SCANCODE_A, 0, 75},     {SDL_SCANCODE_KP_8, 0, 80},
      {SDL_SCANCODE_ESCAPE, -1, 0}, {SDL_SCANCODE_S, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    const KeyBinding* binding = BindingOf(*bindings, c.key);
    if (c.charCode < 0) {
      EXPECT_TRUE(binding == nullptr || binding->unbound);
      continue;
    }
    ASSERT_NE(binding, nullptr);
    EXPECT_FALSE(binding->unbound);
    EXPECT_EQ(binding->keystroke.charCode, c.charCode);
    EXPECT_EQ(binding->keystroke.scanCode, c.scanCode);
  }
}

TEST(SdlBindings, RefuseEntriesThatNameNoKey) {
  for (const char* entry : {"W", "=up", "W=", "W=jump", "Frobnicate=up", "W=up=down"}) {
    SCOPED_TRACE(entry);
    auto bindings = BindingsWith({entry});
    ASSERT_FALSE(bindings);
    EXPECT_NE(bindings.error().find(entry), std::string::npos) << bindings.error();
  }
  EXPECT_EQ(PadButtonNamed("Back"), std::optional<int>(SDL_CONTROLLER_BUTTON_BACK));
  EXPECT_EQ(PadButtonNamed("start"), std::optional<int>(SDL_CONTROLLER_BUTTON_START));
  EXPECT_FALSE(PadButtonNamed("turbo").has_value());
}

// The settings are checked without the window library, by names of our own: they must find
// exactly what the window library's own lookups find, for every name either side knows.
TEST(KeyUsageNames, FindWhatTheWindowLibraryFinds) {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    if (name.empty()) {
      continue;
    }
    SCOPED_TRACE(name);
    std::optional<int> expected = SDL_GetScancodeFromName(name.c_str());
    EXPECT_EQ(KeyUsageNamed(name), expected);
  }
  for (const NamedNumber& key : KeyUsageNames()) {
    EXPECT_EQ(SDL_GetScancodeFromName(key.name), key.number) << key.name;
  }
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    ASSERT_NE(name, nullptr) << button;
    EXPECT_EQ(PadButtonNamed(name), std::optional<int>(button)) << name;
  }
  for (const NamedNumber& button : PadButtonNames()) {
    EXPECT_EQ(SDL_GameControllerGetButtonFromString(button.name), button.number) << button.name;
  }
  // Letter case and blanks around a name do not matter, as they do not to the window library;
  // nothing else is a name.
  EXPECT_EQ(KeyUsageNamed(" keypad 8 "), std::optional<int>(SDL_SCANCODE_KP_8));
  EXPECT_EQ(KeyUsageNamed("LEFT SHIFT"), std::optional<int>(SDL_SCANCODE_LSHIFT));
  EXPECT_EQ(PadButtonNamed("LeftShoulder"), std::optional<int>(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
  for (const char* name : {"", " ", "Keypad8", "F25", "Ŵ", "W\n"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KeyUsageNamed(name).has_value(),
              SDL_GetScancodeFromName(name) != SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(PadButtonNamed(name).has_value(),
              SDL_GameControllerGetButtonFromString(name) != SDL_CONTROLLER_BUTTON_INVALID);
  }
}

SDL_Event Button(std::uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  event.cbutton.button = button;
  return event;
}

SDL_Event Axis(std::uint8_t axis, int value) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERAXISMOTION;
  event.caxis.axis = axis;
  event.caxis.value = static_cast<Sint16>(value);
  return event;
}

// The scan code of the arrow a pad event gives, 27 for Esc, 0 for none.
int Given(sdl::Gamepads& pads, const SDL_Event& event, std::uint32_t nowMs = 0) {
  auto keystroke = pads.Handle(event, nowMs);
  if (!keystroke) {
    return 0;
  }
  return keystroke->charCode == 27 ? 27 : keystroke->scanCode;
}

TEST(Gamepads, GiveArrowsForTheDpadAndTheStickAndEscForItsButton) {
  sdl::Gamepads pads(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true)), 72);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false)), 0);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)), 75);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false)), 0);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_A, true)), 0);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_START, true)), 27);

  // The stick: pushed beyond half its travel, the stronger axis wins; it must come back below
  // a third before it counts again, so a stick near the edge gives one step.
  const struct {
    int axis;
    int value;
    int given;
  } stick[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 10000, 0},   {SDL_CONTROLLER_AXIS_LEFTX, 20000, 77},
      {SDL_CONTROLLER_AXIS_LEFTX, 15000, 0},   {SDL_CONTROLLER_AXIS_LEFTX, 17000, 0},
      {SDL_CONTROLLER_AXIS_LEFTX, 5000, 0},    {SDL_CONTROLLER_AXIS_LEFTY, 30000, 80},
      {SDL_CONTROLLER_AXIS_LEFTY, 0, 0},       {SDL_CONTROLLER_AXIS_LEFTX, 0, 0},
      {SDL_CONTROLLER_AXIS_LEFTY, -32768, 72}, {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
  };
  for (const auto& move : stick) {
    SCOPED_TRACE(std::to_string(move.axis) + " at " + std::to_string(move.value));
    EXPECT_EQ(Given(pads, Axis(static_cast<std::uint8_t>(move.axis), move.value)), move.given);
  }
}

TEST(Gamepads, AHeldDirectionRepeatsAsAHeldKeyDoes) {
  sdl::Gamepads pads(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(Given(pads, Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), 1000), 77);
  EXPECT_FALSE(pads.TakeRepeat(1000 + sdl::PadRepeatDelayMs - 1).has_value());
  auto first = pads.TakeRepeat(1000 + sdl::PadRepeatDelayMs);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->scanCode, 77);
  std::uint32_t next = 1000 + sdl::PadRepeatDelayMs + sdl::PadRepeatIntervalMs;
  EXPECT_FALSE(pads.TakeRepeat(next - 1).has_value());
  EXPECT_TRUE(pads.TakeRepeat(next).has_value());
  Given(pads, Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), next + 1);
  EXPECT_FALSE(pads.TakeRepeat(next + 10000).has_value());
}

// The window backend with a virtual pad: at each wait of the game, the button of the last step
// is let go and that of the next step pressed; Back ends the game.
class PadPlayer final : public Platform {
 public:
  PadPlayer(SdlPlatform& window, SDL_Joystick* pad, std::vector<int> buttons)
      : window_(window), pad_(pad), buttons_(std::move(buttons)) {}

  std::optional<Keystroke> TakeKeystroke() override {
    if (pending_) {
      auto keystroke = pending_;
      pending_.reset();
      return keystroke;
    }
    return window_.TakeKeystroke();
  }
  bool WaitForKeystroke() override {
    // The pad is opened by the backend as its events come; the last keystroke, if any, waits.
    if (!pending_) {
      pending_ = window_.TakeKeystroke();
    }
    if (pressed_ >= 0) {
      SDL_JoystickSetVirtualButton(pad_, pressed_, 0);
      SDL_JoystickUpdate();
    }
    pressed_ = next_ < buttons_.size() ? buttons_[next_++] : SDL_CONTROLLER_BUTTON_BACK;
    SDL_JoystickSetVirtualButton(pad_, pressed_, 1);
    return window_.WaitForKeystroke();
  }
  void WaitForAnyKey() override { window_.WaitForAnyKey(); }
  bool StandardInputIsConsole() override { return true; }
  bool StandardOutputIsConsole() override { return false; }
  std::optional<std::uint8_t> ReadStandardInput() override { return std::nullopt; }
  void WriteStandardOutput(std::string_view) override {}
  TimeOfDay LocalTime() override { return window_.LocalTime(); }
  bool EnterGraphicsMode(const VideoMemory& memory) override {
    return window_.EnterGraphicsMode(memory);
  }
  void LeaveGraphicsMode() override { window_.LeaveGraphicsMode(); }
  bool DisplayShowsConsole() override { return window_.DisplayShowsConsole(); }
  DriveFiles& DriveC() override { return window_.DriveC(); }

 private:
  SdlPlatform& window_;
  SDL_Joystick* pad_;
  std::vector<int> buttons_;
  std::size_t next_ = 0;
  int pressed_ = -1;
  std::optional<Keystroke> pending_;
};

TEST(VirtualPad, WalksTheRouteOfTheArrowsToTheSameState) {
  // Given the dummy video driver, where no window has the focus, and a virtual pad,
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));

  // when its d-pad walks into the house and out again,
  const std::string route = "right,right,right,right,right,right,right,up,up,up,up,down,left";
  std::vector<int> buttons;
  for (Keystroke key : testing::KeysOf(route)) {
    buttons.push_back(key.scanCode == 72   ? SDL_CONTROLLER_BUTTON_DPAD_UP
                      : key.scanCode == 80 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                      : key.scanCode == 75 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT
                                           : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  }
  testing::TempFolder drive;
  testing::CopyDrive(testing::BundledDriveC(), drive.Path());
  testing::WindowTestParts parts(drive.Path());
  WindowOptions window;
  window.scale = 1;
  SdlPlatform backend(parts.With(), window);
  PadPlayer player(backend, pad, buttons);
  testing::GameRun byPad;
  testing::PlaySession(player, byPad);

  // then the game ends by the pad's Back button where the arrows end.
  testing::TempFolder arrowsDrive;
  testing::CopyDrive(testing::BundledDriveC(), arrowsDrive.Path());
  testing::GameRun byArrows = testing::RunGame(arrowsDrive.Path(), route + ",esc");
  EXPECT_EQ(byPad.result.end, session::SessionEnd::Esc);
  EXPECT_EQ(byPad.state.heroRow, byArrows.state.heroRow);
  EXPECT_EQ(byPad.state.heroCol, byArrows.state.heroCol);
  EXPECT_EQ(byPad.state.heroFacing, byArrows.state.heroFacing);
  EXPECT_EQ(byPad.state.currentMap, byArrows.state.currentMap);
  EXPECT_EQ(byPad.state.passes, byArrows.state.passes) << "a step given twice or lost";
  EXPECT_EQ(byPad.video.frameBuffer, byArrows.video.frameBuffer);
  SDL_JoystickClose(pad);
}

}  // namespace
}  // namespace wander::platform

// The program in a real window on a virtual X server, played with real key events: what the
// window shows is compared with headless runs of the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "graphics/screen.hpp"
#include "graphics/text_console.hpp"
#include "platform/png/png_image.hpp"
#include "runtime/machine.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"
#include "support/test_hosts.hpp"
#include "x11/rgb_picture.hpp"
#include "x11/virtual_display.hpp"
#include "x11/windowed_program.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* Clock = "12:00:00.00";
constexpr int WindowSeconds = 20;
// Generous, for slow machines and sanitizer builds: every wait ends as soon as it is answered.
constexpr double AnswerSeconds = 20;

// The first legs of the route through the bundled world, each ending behind a portal.
constexpr const char* IntoTheHouse = "right,right,right,right,right,right,right,up,up,up,up";
constexpr const char* OutOfTheHouse = "down";
constexpr const char* IntoTheLake = "down,right,right,right,right,right";

// The X key names a keyboard sends for the key names of --keys.
const std::map<std::string, std::string> XKeyNames = {
    {"up", "Up"},      {"down", "Down"}, {"left", "Left"},   {"right", "Right"},
    {"esc", "Escape"}, {"f1", "F1"},     {"space", "space"}, {"x", "x"},
};

std::vector<std::string> XKeys(const std::string& keys) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < keys.size()) {
    std::size_t end = keys.find(',', start);
    if (end == std::string::npos) {
      end = keys.size();
    }
    names.push_back(XKeyNames.at(keys.substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

std::string Joined(std::initializer_list<std::string> legs) {
  std::string keys;
  for (const std::string& leg : legs) {
    keys += (keys.empty() ? "" : ",") + leg;
  }
  return keys;
}

nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream stream(file);
  if (!stream) {
    return nullptr;
  }
  return nlohmann::json::parse(stream, nullptr, false);
}

// The state of a run is that of another: the hero, the map, the passes, the palette.
void ExpectSameState(nlohmann::json state, nlohmann::json expected) {
  nlohmann::json palette = state["palette"];
  state.erase("palette");
  EXPECT_TRUE(palette == expected["palette"]) << "the palettes differ";
  expected.erase("palette");
  EXPECT_EQ(state, expected);
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// A headless run of the keys: the final frame, the state and the report.
struct HeadlessRun {
  int exitStatus = -1;
  std::string output;
  platform::IndexedImage image;
  RgbPicture frame;
  nlohmann::json state;
};

class WindowPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    if (!display.Start(problem)) {
      if (InCi()) {
        FAIL() << "CI runs the window tests, but no X server starts: " << problem;
      }
      GTEST_SKIP() << "no X server to play in: " << problem;
    }
    CopyDrive(BundledDriveC(), windowDrive.Path());
    CopyDrive(BundledDriveC(), headlessDrive.Path());
    // Each window its own settings and pictures folders.
    setenv("XDG_CONFIG_HOME", (runFolder.Path() / "settings").c_str(), 1);
    setenv("XDG_PICTURES_DIR", PicturesFolder().c_str(), 1);
  }

  fs::path PicturesFolder() const { return runFolder.Path() / "pictures"; }
  fs::path ScreenshotFolder() const { return PicturesFolder() / "Wander"; }

  // Runs the keys headless on a drive like the window's own.
  HeadlessRun Headless(const std::string& keys) {
    fs::path shot = headlessFolder.Path() / "shot.png";
    fs::path state = headlessFolder.Path() / "state.json";
    fs::remove(shot);
    fs::remove(state);
    ProcessResult result = RunProgram(
        {WANDER_BINARY, "--headless", "--drive-c", headlessDrive.Path().string(), "--clock", Clock,
         "--keys", keys, "--screenshot", shot.string(), "--state", state.string()});
    HeadlessRun run{result.exitStatus, result.output, {}, {}, ReadJson(state)};
    auto image = platform::ReadIndexedPng(shot);
    EXPECT_TRUE(image) << "headless " << keys << ": " << image.error() << result.errors;
    if (image) {
      run.image = *image;
      run.frame = RgbOf(*image);
    }
    return run;
  }

  // Starts the program in a window on the drive and waits until the window is shown and has
  // the keyboard focus.
  std::unique_ptr<WindowedProgram> StartWindow(const fs::path& driveC,
                                               const std::vector<std::string>& extra = {"--scale",
                                                                                        "2"},
                                               bool outputToFile = false) {
    std::vector<std::string> arguments{WANDER_BINARY,
                                       "--drive-c",
                                       driveC.string(),
                                       "--clock",
                                       Clock,
                                       "--state",
                                       (runFolder.Path() / "state.json").string()};
    // The notices over the picture are left out, unless asked for, so that it is the game's
    // screen alone.
    if (std::find(extra.begin(), extra.end(), "--notices") == extra.end()) {
      arguments.push_back("--no-notices");
    }
    for (const std::string& argument : extra) {
      if (argument != "--notices") {
        arguments.push_back(argument);
      }
    }
    auto program = std::make_unique<WindowedProgram>(arguments, runFolder.Path(), outputToFile);
    // The title names the world: the drive's folder.
    auto found = display.WaitForWindow("Wander: " + driveC.filename().string(), WindowSeconds);
    if (!found) {
      ADD_FAILURE() << "no window appeared; the program said: " << program->Errors();
      return program;
    }
    window = *found;
    EXPECT_TRUE(display.Focus(window));
    return program;
  }

  // Waits until the window shows the screen expected, read back out of its scaled picture.
  ::testing::AssertionResult Shows(const RgbPicture& expected) {
    std::string differences = "the window could not be captured";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(AnswerSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      auto captured = display.Capture(window);
      auto screen = captured ? ScreenOfWindow(*captured) : std::nullopt;
      if (screen) {
        lastCapture = *captured;
        differences = Differences(*screen, expected);
        if (differences.empty()) {
          return ::testing::AssertionSuccess();
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << differences;
  }

  // Types the keys (names as --keys takes them) into the window.
  void Type(const std::string& keys) { ASSERT_TRUE(display.Type(XKeys(keys))) << keys; }

  VirtualDisplay display;
  TempFolder windowDrive;
  TempFolder headlessDrive;
  TempFolder headlessFolder;
  TempFolder runFolder;  // the window program's current folder
  unsigned long window = 0;
  RgbPicture lastCapture;
};

// The Print Screen files in a folder.
std::vector<fs::path> Screenshots(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code status;
  if (!fs::is_directory(folder, status)) {
    return found;
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("wander-") && name.ends_with(".png")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

TEST_F(WindowPlay, ARouteThroughPortalsShowsTheHeadlessFramesAndHostKeysReachNoPass) {
  auto program = StartWindow(windowDrive.Path());
  ASSERT_NE(window, 0UL);
  ASSERT_TRUE(Shows(Headless("").frame)) << "the first frame";

  // Each leg ends behind a portal: the house, the meadow again, the lake.
  std::string keys;
  for (const char* leg : {IntoTheHouse, OutOfTheHouse, IntoTheLake}) {
    keys = Joined({keys, leg});
    Type(leg);
    ASSERT_TRUE(Shows(Headless(keys).frame)) << "after " << keys;
  }
  if (const char* sideBySide = std::getenv("WANDER_SIDE_BY_SIDE")) {
    std::string error;
    RgbPicture headless = Enlarged(Headless(keys).frame, 2, 2);
    EXPECT_TRUE(WriteRgbPng(SideBySide(lastCapture, headless, 16), sideBySide, error)) << error;
  }

  // A letter and F1 only redraw the hero; the host keys reach the game not at all.
  keys = Joined({keys, "x,f1"});
  Type("x,f1");
  HeadlessRun beforeEsc = Headless(keys);
  ASSERT_TRUE(Shows(beforeEsc.frame));
  ASSERT_TRUE(display.Type({"alt+Return"}));
  ASSERT_TRUE(display.Type({"alt+Return"}));
  ASSERT_TRUE(Shows(beforeEsc.frame)) << "after full screen on and off";
  ASSERT_TRUE(display.Type({"Print"}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(AnswerSeconds);
  while (Screenshots(ScreenshotFolder()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<fs::path> shots = Screenshots(ScreenshotFolder());
  ASSERT_EQ(shots.size(), 1U) << program->Errors();
  EXPECT_TRUE(Screenshots(runFolder.Path()).empty()) << "a screenshot in the current folder";
  auto shot = platform::ReadIndexedPng(shots[0]);
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->pixels, beforeEsc.image.pixels) << "the screenshot's pixels";
  EXPECT_EQ(shot->paletteRgb, beforeEsc.image.paletteRgb) << "the screenshot's palette";

  Type("esc");
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();
  HeadlessRun headless = Headless(Joined({keys, "esc"}));
  nlohmann::json state = ReadJson(runFolder.Path() / "state.json");
  ASSERT_TRUE(state.is_object()) << "no state file after Esc";
  EXPECT_EQ(state["end"], "esc");
  EXPECT_EQ(state["passes"], headless.state["passes"]) << "the host keys made passes";
  ExpectSameState(state, headless.state);
}

TEST_F(WindowPlay, TheCloseButtonEndsTheGameAsTheEndOfTheKeysDoes) {
  auto program = StartWindow(windowDrive.Path());
  ASSERT_NE(window, 0UL);
  Type("left,up");
  HeadlessRun headless = Headless("left,up");
  ASSERT_TRUE(Shows(headless.frame));

  display.RequestClose(window);
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();
  nlohmann::json state = ReadJson(runFolder.Path() / "state.json");
  ASSERT_TRUE(state.is_object()) << "no state file after closing";
  ExpectSameState(state, headless.state);
}

TEST_F(WindowPlay, AWindowDestroyedFromOutsideEndsTheGameAsTheCloseButtonDoes) {
  auto program = StartWindow(windowDrive.Path());
  ASSERT_NE(window, 0UL);
  Type("left,up");
  HeadlessRun headless = Headless("left,up");
  ASSERT_TRUE(Shows(headless.frame));

  ASSERT_TRUE(display.DestroyFromOutside(window));
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();
  nlohmann::json state = ReadJson(runFolder.Path() / "state.json");
  ASSERT_TRUE(state.is_object()) << "no state file after the window was destroyed";
  ExpectSameState(state, headless.state);
}

TEST_F(WindowPlay, TheDisplayGoingAwayEndsTheRunWithItsStatusAndThePendingError) {
  // Given a run waiting for a key, and one showing the report of a failure.
  fs::remove(windowDrive.Path() / "gd" / "wander" / "maps" / "house.map");
  struct Case {
    const char* keys;
    int status;
    const char* end;
  };
  for (const Case& c : {Case{"left", 3, "input"}, Case{IntoTheHouse, 53, "error"}}) {
    SCOPED_TRACE(c.keys);
    if (c.status != 3) {
      std::string problem;
      ASSERT_TRUE(display.Start(problem)) << problem;
    }
    auto program = StartWindow(windowDrive.Path());
    ASSERT_NE(window, 0UL);
    Type(c.keys);
    HeadlessRun headless = Headless(c.keys);
    if (c.status == 3) {
      ASSERT_TRUE(Shows(headless.frame));
    } else {
      // The report waits for its key.
      EXPECT_EQ(program->WaitForExit(1.0), std::nullopt);
    }
    display.StopServer();
    EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(c.status))
        << program->Errors();
    EXPECT_NE(program->Errors().find("the display went away"), std::string::npos)
        << program->Errors();
    nlohmann::json state = ReadJson(runFolder.Path() / "state.json");
    ASSERT_TRUE(state.is_object()) << "no state file after the display went away";
    EXPECT_EQ(state["end"], c.end);
    if (c.status != 3) {
      EXPECT_EQ(state["error"]["number"], c.status);
    }
    EXPECT_EQ(state["passes"], headless.state["passes"]);
  }
}

// The headless frame with the console text drawn over it, as the window shows the report.
RgbPicture WithConsoleText(const platform::IndexedImage& frame, const std::string& text) {
  MemoryMachine host;
  graphics::Screen screen;
  screen.SetGraphicsMode(host.machine);
  std::copy(frame.pixels.begin(), frame.pixels.end(), screen.Memory().frameBuffer.begin());
  // The picture's palette holds each DAC component c as (c << 2) | (c >> 4).
  for (std::size_t i = 0; i < screen.Memory().dacRegisters.size(); ++i) {
    screen.Memory().dacRegisters[i] = static_cast<std::uint8_t>(frame.paletteRgb[i] >> 2);
  }
  graphics::TextConsole console(screen);
  console.Write(text);
  return RgbOf(platform::ScreenImage(screen.Memory()));
}

TEST_F(WindowPlay, AMissingMapBehindAPortalShowsTheReportAndWaitsForAKey) {
  // Given a world whose house has no map, behind the door of the meadow,
  fs::remove(windowDrive.Path() / "gd" / "wander" / "maps" / "house.map");
  fs::remove(headlessDrive.Path() / "gd" / "wander" / "maps" / "house.map");
  HeadlessRun headless = Headless(IntoTheHouse);
  ASSERT_EQ(headless.exitStatus, 53) << headless.output;
  ASSERT_NE(headless.output.find("File not found"), std::string::npos) << headless.output;
  // the window shows the report over the last frame, in the console's text, with the prompt.
  RgbPicture expected =
      WithConsoleText(headless.image, headless.output + "\r\nHit any key to return to system");
  ASSERT_FALSE(Differences(expected, headless.frame).empty()) << "no text drawn";

  // Whatever standard output is: the window is the console.
  for (bool outputToFile : {false, true}) {
    SCOPED_TRACE(outputToFile ? "output to a file" : "output to /dev/null");
    auto program = StartWindow(windowDrive.Path(), {"--scale", "2"}, outputToFile);
    ASSERT_NE(window, 0UL);
    Type(IntoTheHouse);
    ASSERT_TRUE(Shows(expected)) << "the report in the window";

    // It waits for the key: still running seconds later, then ending with the error number.
    EXPECT_EQ(program->WaitForExit(outputToFile ? 3.0 : 1.0), std::nullopt);
    Type("space");
    EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(53)) << program->Errors();
    if (outputToFile) {
      EXPECT_NE(program->Output().find("File not found"), std::string::npos) << program->Output();
    }
  }
}

// Waits until the folder holds count screenshots; the ones it holds then.
std::vector<fs::path> AwaitScreenshots(const fs::path& folder, std::size_t count) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(AnswerSeconds);
  while (Screenshots(folder).size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<fs::path> found = Screenshots(folder);
  // Shortest name first: a screenshot before the picture as shown beside it.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return a.string().size() < b.string().size();
  });
  return found;
}

std::string ReadText(const fs::path& file) {
  std::ifstream stream(file);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

TEST_F(WindowPlay, TheSettingsFileBindsKeysAndTheCommandLineOverridesIt) {
  // Given settings that bind WASD, ask for scale 3 and the picture as shown,
  fs::create_directories(runFolder.Path() / "settings" / "wander");
  std::ofstream(runFolder.Path() / "settings" / "wander" / "wander.conf")
      << "# mine\nscale = 3\nbind = [\"W=up\", \"A=left\", \"S=down\", \"D=right\"]\n"
         "screenshot-as-shown = true\n";
  // when the command line asks for scale 2 and W, A, D and F12 are typed,
  auto program = StartWindow(windowDrive.Path(), {"--scale", "2"});
  ASSERT_NE(window, 0UL);
  ASSERT_TRUE(display.Type({"w", "a", "a", "d"}));
  HeadlessRun headless = Headless("up,left,left,right");
  ASSERT_TRUE(Shows(headless.frame)) << "the bound keys walk as the arrows";
  EXPECT_EQ(lastCapture.width, 640) << "--scale 2 overrides the file's 3";
  ASSERT_TRUE(display.Type({"F12"}));
  std::vector<fs::path> shots = AwaitScreenshots(ScreenshotFolder(), 2);
  Type("esc");
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();

  // then the hero walked as the arrows walk, and no bound key made a pass of its own;
  nlohmann::json state = ReadJson(runFolder.Path() / "state.json");
  HeadlessRun withEsc = Headless("up,left,left,right,esc");
  EXPECT_EQ(state["passes"], withEsc.state["passes"]);
  ExpectSameState(state, withEsc.state);
  // the second screenshot key saved the screen and the picture as shown in the pictures folder.
  ASSERT_EQ(shots.size(), 2U) << program->Errors();
  EXPECT_EQ(shots[1].filename().string(), shots[0].stem().string() + "-shown.png");
  auto shot = platform::ReadIndexedPng(shots[0]);
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->pixels, headless.image.pixels);
  EXPECT_EQ(ReadText(shots[1]).substr(1, 3), "PNG");
}

TEST_F(WindowPlay, FullScreenWithoutAWindowManagerShowsTheWholePictureAndIsRemembered) {
  auto program = StartWindow(windowDrive.Path(), {"--scale", "2"});
  ASSERT_NE(window, 0UL);
  Type("right");
  HeadlessRun headless = Headless("right");
  ASSERT_TRUE(Shows(headless.frame));

  // Full screen covers the virtual screen of 1024 x 768 and shows the whole picture.
  ASSERT_TRUE(display.Type({"alt+Return"}));
  ASSERT_TRUE(Shows(headless.frame)) << "in full screen";
  EXPECT_EQ(lastCapture.width, 1024);
  EXPECT_EQ(lastCapture.height, 768);
  fs::path settings = runFolder.Path() / "settings" / "wander" / "wander.conf";
  EXPECT_NE(ReadText(settings).find("fullscreen = true"), std::string::npos);

  // And back: the window of before, whole again.
  ASSERT_TRUE(display.Type({"alt+Return"}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(AnswerSeconds);
  while (Shows(headless.frame) && lastCapture.width != 640 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(Shows(headless.frame)) << "after full screen on and off";
  EXPECT_EQ(lastCapture.width, 640);
  EXPECT_EQ(lastCapture.height, 480);
  EXPECT_NE(ReadText(settings).find("fullscreen = false"), std::string::npos);
  Type("esc");
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();
}

TEST_F(WindowPlay, AScaleLargerThanTheScreenIsReducedToFit) {
  auto program = StartWindow(windowDrive.Path(), {"--scale", "16"});
  ASSERT_NE(window, 0UL);
  ASSERT_TRUE(Shows(Headless("").frame));
  // The largest multiple of 320 x 240 within the virtual screen of 1024 x 768.
  EXPECT_EQ(lastCapture.width, 960);
  EXPECT_EQ(lastCapture.height, 720);
  Type("esc");
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();
  EXPECT_NE(program->Errors().find("--scale 16 does not fit"), std::string::npos)
      << program->Errors();
}

TEST_F(WindowPlay, ARecordingMadeInTheWindowReplaysHeadlessToTheSameStateAndPicture) {
  fs::path recording = runFolder.Path() / "game.keys";
  auto program = StartWindow(windowDrive.Path(), {"--scale", "2", "--record", recording.string()});
  ASSERT_NE(window, 0UL);
  std::string keys = Joined({IntoTheHouse, OutOfTheHouse, "x,f1"});
  Type(keys);
  ASSERT_TRUE(Shows(Headless(keys).frame));
  RgbPicture shown = lastCapture;
  Type("esc");
  EXPECT_EQ(program->WaitForExit(AnswerSeconds), std::optional<int>(0)) << program->Errors();

  // Played again headless from the file alone, with the clock the file holds.
  std::string text = ReadText(recording);
  EXPECT_NE(text.find("clock 12:00:00.00"), std::string::npos) << text;
  fs::path shot = runFolder.Path() / "replay.png";
  fs::path state = runFolder.Path() / "replay.json";
  ProcessResult replay = RunProgram(
      {WANDER_BINARY, "--headless", "--drive-c", headlessDrive.Path().string(), "--keys",
       "@" + recording.string(), "--screenshot", shot.string(), "--state", state.string()});
  ASSERT_EQ(replay.exitStatus, 0) << replay.errors;
  nlohmann::json replayed = ReadJson(state);
  EXPECT_EQ(replayed["end"], "esc");
  ExpectSameState(replayed, ReadJson(runFolder.Path() / "state.json"));
  auto image = platform::ReadIndexedPng(shot);
  ASSERT_TRUE(image) << image.error();
  auto windowScreen = ScreenOfWindow(shown);
  ASSERT_TRUE(windowScreen);
  EXPECT_EQ(Differences(*windowScreen, RgbOf(*image)), "");
}

}  // namespace
}  // namespace wander::testing

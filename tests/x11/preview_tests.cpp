// The preview window of wander-tools on a virtual X server: it shows what render draws, a file
// rewritten shows within a second with no key pressed (and an edit of world sources once they
// are built again), a broken map shows the failure and the map comes back when it is mended,
// the play-test walks through portals as the game does, and it costs no CPU while nothing
// changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/png/png_image.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"
#include "x11/rgb_picture.hpp"
#include "x11/virtual_display.hpp"
#include "x11/windowed_program.hpp"

namespace wander::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WindowSeconds = 20;

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rewrites a file as an editor saving it does, keeping its time (tile numbers follow the
// times, and an editor that keeps them is the kind world makers are told to use).
void Rewrite(const fs::path& file, const std::string& bytes) {
  auto time = fs::last_write_time(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  fs::last_write_time(file, time);
}

// CPU time the process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t end = text.rfind(')');
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  long ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14 || k == 15) {
      ticks += std::stol(field);  // utime, stime
    }
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    if (!display_.Start(problem)) {
      if (InCi()) {
        FAIL() << "CI runs the window tests, but no X server starts: " << problem;
      }
      GTEST_SKIP() << "no X server to show the preview on: " << problem;
    }
    CopyDrive(BundledDriveC(), drive_.Path());
    game_ = drive_.Path() / "gd" / "wander";
  }

  void Start(const std::string& map, bool outputToFile = false) {
    StartOn(drive_.Path(), map, outputToFile);
  }

  void StartOn(const fs::path& world, const std::string& map, bool outputToFile = false) {
    program_ = std::make_unique<WindowedProgram>(
        std::vector<std::string>{WANDER_TOOLS_BINARY, "preview", world.string(), map, "--scale",
                                 "2"},
        folder_.Path(), outputToFile);
    auto found = display_.WaitForWindow("Wander preview.*", WindowSeconds);
    ASSERT_TRUE(found) << "no window appeared; the preview said: " << program_->Errors();
    window_ = *found;
  }

  // What "wander-tools render" draws for the map of the world that build makes of the sources.
  RgbPicture RenderSources(const fs::path& sources, const std::string& map) {
    ProcessResult built =
        RunProgram({WANDER_TOOLS_BINARY, "build", sources.string(), "-o", drive_.Path().string()});
    EXPECT_EQ(built.exitStatus, 0) << built.errors;
    return Render(map);
  }

  // What "wander-tools render" draws for the map of the drive (by default the preview's) as it
  // stands.
  RgbPicture Render(const std::string& map, const fs::path& drive = {}) {
    fs::path png = folder_.Path() / "render.png";
    ProcessResult result =
        RunProgram({WANDER_TOOLS_BINARY, "render", map, "--drive-c",
                    (drive.empty() ? drive_.Path() : drive).string(), "-o", png.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    auto image = platform::ReadIndexedPng(png);
    EXPECT_TRUE(image) << image.error();
    return image ? RgbOf(*image) : RgbPicture{};
  }

  // The 320 x 200 screen the window shows now.
  std::optional<RgbPicture> Screen() {
    auto captured = display_.Capture(window_);
    return captured ? ScreenOfWindow(*captured) : std::nullopt;
  }

  // Waits until the window shows what the test wants; the seconds from since (by default the
  // call), or nullopt.
  template <typename Wanted>
  std::optional<double> WaitFor(Wanted wanted, double seconds,
                                Clock::time_point since = Clock::now()) {
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
      auto screen = Screen();
      if (screen && wanted(*screen)) {
        return std::chrono::duration<double>(Clock::now() - since).count();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  std::optional<double> WaitForPicture(const RgbPicture& expected, double seconds,
                                       Clock::time_point since = Clock::now()) {
    return WaitFor([&](const RgbPicture& screen) { return Differences(screen, expected).empty(); },
                   seconds, since);
  }

  VirtualDisplay display_;
  TempFolder drive_;
  TempFolder folder_;
  fs::path game_;
  std::unique_ptr<WindowedProgram> program_;
  unsigned long window_ = 0;
};

TEST_F(Preview, ShowsTheMapAsRenderDrawsItAndARewrittenTileWithinASecond) {
  Start("grass");
  RgbPicture grass = Render("grass");
  ASSERT_TRUE(WaitForPicture(grass, WindowSeconds)) << Differences(*Screen(), grass);

  // The grass tile gets the pixels of the water, its time kept: no key is pressed. What that
  // looks like is drawn first, on a copy, so that the time is the preview's alone.
  TempFolder copy;
  CopyDrive(drive_.Path(), copy.Path());
  fs::path copyGame = copy.Path() / "gd" / "wander";
  Rewrite(copyGame / "tiles" / "grass.grh", ReadFile(copyGame / "tiles" / "water.grh"));
  RgbPicture flooded = Render("grass", copy.Path());
  ASSERT_FALSE(Differences(flooded, grass).empty());
  auto rewritten = Clock::now();
  Rewrite(game_ / "tiles" / "grass.grh", ReadFile(game_ / "tiles" / "water.grh"));
  auto seconds = WaitForPicture(flooded, 5, rewritten);
  ASSERT_TRUE(seconds) << "the rewritten tile never showed: " << Differences(*Screen(), flooded);
  // The bound is the player's: within a second in the build players run. The sanitized build
  // runs the preview several times slower, so there it only has to show the change soon.
#if defined(__SANITIZE_ADDRESS__)
  constexpr double BoundSeconds = 3.0;
#else
  constexpr double BoundSeconds = 1.0;
#endif
  EXPECT_LT(*seconds, BoundSeconds);
  std::cout << "rewritten tile shown after " << *seconds << " s\n";
}

TEST_F(Preview, ABrokenMapShowsTheFailureAndTheMendedMapComesBack) {
  Start("grass");
  RgbPicture grass = Render("grass");
  ASSERT_TRUE(WaitForPicture(grass, WindowSeconds));

  // Given a map cut short after ten cells: the game stops at "Input past end of file".
  std::string map = ReadFile(game_ / "maps" / "grass.map");
  std::string shortMap;
  std::size_t at = 0;
  for (int line = 0; line < 10; ++line) {
    at = map.find("\r\n", at) + 2;
  }
  Rewrite(game_ / "maps" / "grass.map", map.substr(0, at));
  // The failure screen: black but for its text, in white, grey and light red.
  auto failure = [](const RgbPicture& screen) {
    int black = 0;
    int white = 0;
    for (std::size_t k = 0; k + 2 < screen.rgb.size(); k += 3) {
      black += screen.rgb[k] == 0 && screen.rgb[k + 1] == 0 && screen.rgb[k + 2] == 0;
      white += screen.rgb[k] == 255 && screen.rgb[k + 1] == 255 && screen.rgb[k + 2] == 255;
    }
    return white > 200 && black > screen.width * screen.height * 8 / 10;
  };
  // Under the sanitizers on a loaded machine, check takes seconds: wait as for the window.
  ASSERT_TRUE(WaitFor(failure, WindowSeconds)) << "no failure shown";

  Rewrite(game_ / "maps" / "grass.map", map);
  EXPECT_TRUE(WaitForPicture(grass, WindowSeconds)) << "the mended map did not come back";
}

TEST_F(Preview, SourcesAreBuiltAgainOnEveryChangeAndABuildErrorShowsUntilMended) {
  TempFolder sources;
  fs::copy(WANDER_SOURCE_DIR "/data/world", sources.Path(), fs::copy_options::recursive);
  StartOn(sources.Path(), "grass");
  RgbPicture grass = RenderSources(sources.Path(), "grass");
  ASSERT_TRUE(WaitForPicture(grass, WindowSeconds)) << Differences(*Screen(), grass);

  // A bush in the grid of grass, at row 3, column 4 (a meadow cell).
  fs::path map = sources.Path() / "maps" / "grass.txt";
  std::string text = ReadFile(map);
  std::size_t grid = text.find("\nT........=...eeeee.T");
  ASSERT_NE(grid, std::string::npos);
  std::string edited = text;
  edited[grid + 1 + 4] = 'B';
  auto rewritten = Clock::now();
  Rewrite(map, edited);
  RgbPicture bush = RenderSources(sources.Path(), "grass");
  ASSERT_FALSE(Differences(bush, grass).empty());
  // The build takes its time (several seconds under the sanitizers); the window only has to
  // follow, with no key.
  auto seconds = WaitForPicture(bush, WindowSeconds, rewritten);
  ASSERT_TRUE(seconds) << Differences(*Screen(), bush);
  std::cout << "edited source shown after " << *seconds << " s\n";

  // A character the legend lacks: the build's error, then the map again once mended.
  edited[grid + 1 + 4] = '\x7f';
  Rewrite(map, edited);
  auto black = [](const RgbPicture& screen) {
    int dark = 0;
    for (std::size_t k = 0; k + 2 < screen.rgb.size(); k += 3) {
      dark += screen.rgb[k] == 0 && screen.rgb[k + 1] == 0 && screen.rgb[k + 2] == 0;
    }
    return dark > screen.width * screen.height * 8 / 10;
  };
  EXPECT_TRUE(WaitFor(black, WindowSeconds)) << "no failure shown";
  Rewrite(map, text);
  EXPECT_TRUE(WaitForPicture(grass, WindowSeconds)) << "the mended sources did not come back";
}

// The lines of the preview's standard output that begin with prefix.
std::vector<std::string> LinesStarting(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST_F(Preview, ThePlayTestWalksThroughThreePortalsAsAHeadlessRunDoes) {
  Start("grass", true);
  RgbPicture grass = Render("grass");
  ASSERT_TRUE(WaitForPicture(grass, WindowSeconds)) << Differences(*Screen(), grass);
  ASSERT_TRUE(display_.Focus(window_));

  // The bundled world's route into the house, out through the gap and off the east edge.
  const std::vector<std::vector<std::string>> legs = {
      {"right", "right", "right", "right", "right", "right", "right", "up", "up", "up", "up"},
      {"down"},
      {"down", "right", "right", "right", "right", "right"},
  };
  // The game writes into its folder as it starts, which would end the play-test: the headless
  // runs play a copy.
  TempFolder headless;
  CopyDrive(drive_.Path(), headless.Path());
  ASSERT_TRUE(display_.Type({"p"}));
  std::string keys;
  std::size_t typed = 0;
  fs::path state = folder_.Path() / "state.json";
  fs::path shot = folder_.Path() / "headless.png";
  for (const auto& leg : legs) {
    std::vector<std::string> xKeys;
    for (const std::string& key : leg) {
      keys += (keys.empty() ? "" : ",") + key;
      xKeys.push_back(std::string(1, static_cast<char>(std::toupper(key[0]))) + key.substr(1));
    }
    ASSERT_TRUE(display_.Type(xKeys));
    typed += leg.size();

    // Every key is one line: the drop, then one for each arrow.
    std::vector<std::string> lines;
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(WindowSeconds);) {
      lines = LinesStarting(program_->Output(), "play-test: ");
      if (lines.size() > typed) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(lines.size(), typed + 1) << program_->Output() << program_->Errors();

    ProcessResult run = RunProgram({WANDER_BINARY, "--headless", "--drive-c",
                                    headless.Path().string(), "--clock", "12:00:00", "--keys", keys,
                                    "--state", state.string(), "--screenshot", shot.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    std::ifstream in(state);
    nlohmann::json played = nlohmann::json::parse(in);
    std::ostringstream expected;
    expected << "play-test: " << played["currentMap"].get<std::string>() << ", row "
             << played["heroRow"].get<double>() << ", column " << played["heroCol"].get<double>();
    EXPECT_TRUE(lines.back().starts_with(expected.str() + ", facing "))
        << lines.back() << " after " << keys;
  }
  // The window shows the screen the headless run ends with: the lake, the hero on it.
  auto image = platform::ReadIndexedPng(shot);
  ASSERT_TRUE(image) << image.error();
  RgbPicture lake = RgbOf(*image);
  EXPECT_TRUE(WaitForPicture(lake, WindowSeconds)) << Differences(*Screen(), lake);

  // Esc leaves the play-test: the preview of grass as it was.
  ASSERT_TRUE(display_.Type({"Escape"}));
  EXPECT_TRUE(WaitForPicture(grass, WindowSeconds)) << Differences(*Screen(), grass);
  EXPECT_EQ(program_->WaitForExit(0.5), std::nullopt) << "Esc ended the preview";

  // A file of the world saved ends the play-test too: the hero is gone from the meadow.
  ASSERT_TRUE(display_.Type({"p"}));
  ASSERT_TRUE(WaitFor([&](const RgbPicture& screen) { return !Differences(screen, grass).empty(); },
                      WindowSeconds));
  Rewrite(game_ / "maps" / "grass.map", ReadFile(game_ / "maps" / "grass.map"));
  EXPECT_TRUE(WaitForPicture(grass, WindowSeconds)) << Differences(*Screen(), grass);
}

TEST_F(Preview, CostsNoCpuWhileNothingChanges) {
  Start("grass");
  ASSERT_TRUE(WaitForPicture(Render("grass"), WindowSeconds));
  double before = CpuSeconds(program_->Pid());
  std::this_thread::sleep_for(std::chrono::seconds(10));
  double used = CpuSeconds(program_->Pid()) - before;
  EXPECT_LT(used, 0.1) << "1 % of 10 s";
  RecordProperty("IdleCpuSeconds", std::to_string(used));
  std::cout << "preview idle: " << used << " s of CPU in 10 s\n";
}

}  // namespace
}  // namespace wander::testing

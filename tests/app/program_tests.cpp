// The built program run as a user runs it: options, the report's bytes, the prompt, exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/png/png_image.hpp"
#include "support/game_run.hpp"
#include "support/process.hpp"

namespace wander::testing {
namespace {

// A fixture world whose first pass fails when the sprite is missing, or plays when it is not.
class Program : public ::testing::Test {
 protected:
  // Each test gets a freshly built fixture, so this world is written anew before it and a test may
  // delete files from it without touching the others. One tile is enough for a run to start, which
  // is why the tests expect a tileCount of 1.
  void SetUp() override {
    world.AddTile("grass", 20);
    world.WriteMap("grass", 1);
    world.WritePortals("//grass\n\\\\\n");
  }

  // The program and its --drive-c come first and the test's own options follow. A test that names
  // its world in another way, by --game-dir or by a settings file, builds its argument list itself
  // instead.
  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args = {WANDER_BINARY, "--drive-c", world.DriveC().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  FixtureWorld world;
};

// Three keys give three passes: left moves the hero to column 7, x moves nothing, and esc ends the
// run. The picture and the state come from the same run, so the pixel checks below can use the
// row, column and facing that the state reports.
TEST_F(Program, AHeadlessRunWritesItsScreenshotAndState) {
  std::string shot = (world.DriveC() / "shot.png").string();
  std::string state = (world.DriveC() / "state.json").string();
  // The clock is fixed at an hour of the night because the palette depends on the time of day;
  // with the host's time the palette checks below would change through the day.
  ProcessResult run = RunProgram(Args({"--headless", "--keys", "left,x,esc", "--clock",
                                       "22:00:00.00", "--screenshot", shot, "--state", state}));
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "");

  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["end"], "esc");
  // The key is there on a good end too, but holds null; a run that fails puts an object with
  // number and message in its place.
  EXPECT_TRUE(json["error"].is_null());
  EXPECT_EQ(json["mode"], "13h");
  EXPECT_EQ(json["heroRow"], 8);
  EXPECT_EQ(json["heroCol"], 7);
  EXPECT_EQ(json["heroFacing"], 4);
  EXPECT_EQ(json["currentMap"], "grass");
  EXPECT_EQ(json["tileCount"], 1);
  EXPECT_EQ(json["passes"], 3);
  // 256 attributes of three values each make 768. The size is asserted, not just expected, because
  // the next line indexes the array.
  ASSERT_EQ(json["palette"].size(), 768u);
  // Entry 6 is 2 * 3 + 0, the first of the three values of attribute 2.
  EXPECT_EQ(json["palette"][6], 38) << "attribute 2 at night";

  auto image = platform::ReadIndexedPng(shot);
  // This must stop the test on failure, since the lines below reach through the result.
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 320);
  EXPECT_EQ(image->height, 200);
  ASSERT_EQ(image->paletteRgb.size(), 768u);
  // A map cell is 16 pixels square, so row 8 and column 7 start at y = 8 * 16 = 128 and x = 7 * 16
  // = 112. The pixel there belongs to the hero's sprite, and the index 4 is the heroFacing checked
  // above.
  EXPECT_EQ(image->pixels[128 * 320 + 112], FixtureWorld::SpriteAttribute[4]);
  // The top left corner of the screen shows the grass tile, which SetUp gave the attribute 20.
  EXPECT_EQ(image->pixels[0], 20);
  // Attribute 20 is (20, 0, 0): 20 << 2 | 20 >> 4 = 81.
  EXPECT_EQ(image->paletteRgb[20 * 3], 81);
}

// The whole output is compared, not searched, so a prompt after the report or a lone LF in place
// of CR LF would fail the test.
TEST_F(Program, TheReportGoesToRedirectedOutputWithoutPromptAndItsNumberIsTheExitStatus) {
  // Pressing x makes the run need this sprite, so the failure comes after the graphics mode has
  // been set, unlike in the tests that remove boundary.lst.
  std::filesystem::remove(world.GameFolder() / "tiles/chars/ashup.grh");
  std::string state = (world.DriveC() / "state.json").string();
  ProcessResult run = RunProgram(Args({"--headless", "--keys", "x", "--state", state}));
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_EQ(run.output, "\r\nFile not found in module GAME     at address 0320:0033\r\n");
  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["end"], "error");
  EXPECT_EQ(json["error"]["number"], 53);
  EXPECT_EQ(json["error"]["message"], "File not found");
}

TEST_F(Program, RedirectedInputGivesOneKeyPerByteAndItsEndIsANormalEnd) {
  std::string state = (world.DriveC() / "state.json").string();
  // The length 4 is passed with the bytes because a string made from the bare literal would end at
  // its zero byte and lose the H.
  ProcessResult run = RunProgram(Args({"--headless", "--keys", "up,up", "--state", state}),
                                 std::string("ab\0H", 4));
  EXPECT_EQ(run.exitStatus, 0);
  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  EXPECT_EQ(json["end"], "input");
  // The bytes a, b, 0 and H make four passes. Had the two listed keys been read as well, the count
  // would be higher.
  EXPECT_EQ(json["passes"], 4) << "the listed keys are not read while input is redirected";
  // Code 0 followed by H is the DOS pair for the up arrow. Taken as one key it would lead to row
  // 7, as "up" does in the --game-dir test; taken as two, neither moves the hero from row 8.
  EXPECT_EQ(json["heroRow"], 8) << "code 0 and its letter come as two keys";
}

// This run has neither --headless nor redirected streams, which is what brings out the prompt.
// RunOnTerminal is given the prompt's text and the key that answers it.
TEST_F(Program, OnATerminalTheReportPromptsAndWaitsForAKey) {
  // Without boundary.lst the run fails before the graphics mode, so no display is needed.
  std::filesystem::remove(world.GameFolder() / "boundary.lst");
  // A key that no temporary folder's name holds, since the line that names the failing file
  // shows the world's folder.
  ProcessResult run = RunOnTerminal(Args({}), "Hit any key to return to system", "#");
  EXPECT_EQ(run.exitStatus, 53) << run.output;
  // The terminal adds a CR to every LF the program writes, so compare without CRs.
  std::string text;
  for (char c : run.output) {
    if (c != '\r') {
      text += c;
    }
  }
  // The report is searched for, not compared whole, because the terminal's output also carries the
  // line that names the failing file.
  EXPECT_NE(text.find("\nFile not found in module GAME     at address 0210:0010\n"
                      "\nHit any key to return to system\n"),
            std::string::npos)
      << run.output;
  // The raw output is used here. The check works only while the key is a character that nothing
  // else in the output contains.
  EXPECT_EQ(run.output.find('#'), std::string::npos) << "the key is not echoed";
}

// The old picture is put there first so that the test can tell a file that was removed from one
// that was never written. The game's error number stays the exit status; the lost screenshot does
// not turn it into 2.
TEST_F(Program, AFailureBeforeTheGraphicsModeSaysThereIsNoScreenshotAndLeavesNoOldOne) {
  std::filesystem::remove(world.GameFolder() / "boundary.lst");
  std::string shot = (world.DriveC() / "shot.png").string();
  std::ofstream(shot) << "an older picture";
  ProcessResult run = RunProgram(Args({"--headless", "--screenshot", shot}));
  EXPECT_EQ(run.exitStatus, 53) << run.output;
  EXPECT_NE(run.errors.find("--screenshot: no picture, as the game ended before its graphics mode"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

// The option takes the folder that holds the tiles and maps, not the drive above it. Args cannot
// be used here, as it adds --drive-c and the two options exclude each other.
TEST_F(Program, AGameFolderOfItsOwnServesAsCGdWander) {
  std::string state = (world.DriveC() / "state.json").string();
  ProcessResult run = RunProgram({WANDER_BINARY, "--game-dir", world.GameFolder().string(),
                                  "--headless", "--keys", "up", "--state", state});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  std::ifstream in(state);
  nlohmann::json json = nlohmann::json::parse(in);
  // One step up from row 8, where the hero starts, so the key was played in this world.
  EXPECT_EQ(json["heroRow"], 7);
  EXPECT_EQ(json["tileCount"], 1);
}

// Status 2 marks a problem with the options or the host, as opposed to the game's own error
// numbers such as 53. Each case needs a piece of text that points at the option, value or path at
// fault.
TEST_F(Program, HostProblemsGetAClearMessageOfTheirOwn) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{WANDER_BINARY, "--drive-c", "/nonexistent/folder", "--headless"}, "does not exist"},
      {{WANDER_BINARY, "--headless", "--keys", "up,jump"}, "unknown key name \"jump\""},
      {{WANDER_BINARY, "--headless", "--clock", "25:00:00.00"}, "--clock"},
      {{WANDER_BINARY, "--no-such-option"}, "no-such-option"},
      {{WANDER_BINARY, "--game-dir", "/nonexistent/world", "--headless"}, "does not exist"},
      {{WANDER_BINARY, "--game-dir", "/tmp", "--drive-c", "/tmp"}, "excludes"},
      {{WANDER_BINARY, "--headless", "--config", "/nonexistent/wander.conf"}, "--config"},
      {{WANDER_BINARY, "--headless", "--bind", "W=jump"}, "no game key \"jump\""},
      {{WANDER_BINARY, "--headless", "--bind", "Frob=up"}, "no host key \"Frob\""},
      {{WANDER_BINARY, "--headless", "--screenshot-key", "Frob"}, "Frob"},
      {{WANDER_BINARY, "--headless", "--pad-esc", "turbo"}, "turbo"},
      {{WANDER_BINARY, "--headless", "--keys", "@/nonexistent/game.keys"}, "/nonexistent"},
  };
  for (const auto& c : cases) {
    ProcessResult run = RunProgram(c.args);
    EXPECT_EQ(run.exitStatus, 2);
    // The two streams are joined, so a case does not settle which of them carries the message.
    EXPECT_NE((run.errors + run.output).find(c.message), std::string::npos) << run.errors;
  }
}

// The two cases differ in what the host path shows. For a file that exists it is the name on the
// disk, colors.pal; for a missing one it is the name in the game's capitals, ASHUP.GRH, though the
// fixture's file was ashup.grh. The advice at the end repeats the option the world was given by,
// --drive-c or --game-dir, so that it can be run as it stands.
TEST_F(Program, AFailingOpenOrReadIsNamedOnStandardErrorWithTheWorldCheck) {
  // Given a world whose palette is cut short and one whose hero sprite is missing,
  FixtureWorld cut;
  cut.AddTile("grass", 20);
  cut.WriteMap("grass", 1);
  cut.WritePortals("//grass\n\\\\\n");
  // A palette of a single number runs out at the next read, which gives "Input past end of file"
  // and not a missing file.
  cut.WriteFile("colors.pal", "1");
  std::filesystem::remove(world.GameFolder() / "tiles" / "chars" / "ashup.grh");
  const struct {
    std::vector<std::string> args;
    std::string report;
    std::string line;
  } cases[] = {
      {{WANDER_BINARY, "--drive-c", cut.DriveC().string(), "--headless", "--keys", "esc"},
       "Input past end of file",
       "wander: Input past end of file: C:\\GD\\WANDER\\COLORS.PAL (on the host " +
           (cut.GameFolder() / "colors.pal").string() + "); wander-tools check --drive-c " +
           cut.DriveC().string() + " lists every problem of the world\n"},
      {{WANDER_BINARY, "--game-dir", world.GameFolder().string(), "--headless", "--keys", "x"},
       "File not found",
       "wander: File not found: C:\\GD\\WANDER\\TILES\\CHARS\\ASHUP.GRH (on the host " +
           (world.GameFolder() / "tiles" / "chars" / "ASHUP.GRH").string() +
           ", which does not exist); wander-tools check --game-dir " + world.GameFolder().string() +
           " lists every problem of the world\n"},
  };
  for (const auto& c : cases) {
    ProcessResult run = RunProgram(c.args);
    // the report stands on standard output as ever, and one line on standard error points at
    // the file.
    EXPECT_NE(run.output.find(c.report + " in module GAME"), std::string::npos) << run.output;
    // Equality makes sure that this line is the whole of standard error, with nothing before or
    // after it.
    EXPECT_EQ(run.errors, c.line);
  }
  // A run that ends well says nothing there.
  FixtureWorld whole;
  // A world of its own is needed here, because both worlds above have been damaged by now.
  whole.AddTile("grass", 20);
  whole.WriteMap("grass", 1);
  whole.WritePortals("//grass\n\\\\\n");
  ProcessResult fine = RunProgram(
      {WANDER_BINARY, "--drive-c", whole.DriveC().string(), "--headless", "--keys", "x,esc"});
  EXPECT_EQ(fine.errors, "");
}

TEST_F(Program, HelpTellsEveryOptionAndTheHostKeysInLinesThatFit) {
  ProcessResult run = RunProgram({WANDER_BINARY, "--help"});
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* text : {"--drive-c",        "--game-dir",       "--headless",
                           "--keys",           "--clock",          "--screenshot",
                           "--state",          "--scale",          "--fullscreen",
                           "--square-pixels",  "--config",         "--bind",
                           "--screenshot-dir", "--screenshot-key", "--screenshot-as-shown",
                           "--pad-esc",        "--record",         "--version",
                           "Alt+Enter",        "Print Screen",     "Exit status"}) {
    EXPECT_NE(run.output.find(text), std::string::npos) << text;
  }
  // The option parser's own wording for options that exclude each other must not show up in the
  // help.
  EXPECT_EQ(run.output.find("Excludes"), std::string::npos);
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    // A last line without a line feed ends at the end of the text. The step past it then makes
    // start greater than the size, which ends the loop.
    end = end == std::string::npos ? run.output.size() : end;
    // The length is counted in bytes and leaves out the line feed.
    EXPECT_LE(end - start, 100U) << run.output.substr(start, end - start);
    start = end + 1;
  }
  ProcessResult version = RunProgram({WANDER_BINARY, "--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // The text is compared whole, so a change of the version has to be made here too.
  EXPECT_EQ(version.output, "wander 0.1.0\n");
}

TEST_F(Program, TheSettingsFileIsReadAndTheCommandLineOverridesIt) {
  // Given a settings file naming this world as drive C, and one naming a missing folder,
  TempFolder settings;
  settings.Write("good.conf", "# mine\ndrive-c = \"" + world.DriveC().string() + "\"\n");
  // This file serves three times: alone, where its folder is refused; with --drive-c, which
  // overrides it; and at the end as the default settings file.
  settings.Write("missing.conf", "drive-c = \"/nonexistent/drive\"\nscale = 3\n");
  settings.Write("typo.conf", "scael = 3\n");
  settings.Write("section.conf", "scale = 2\n[window]\n");
  settings.Write("range.conf", "# big\nscale = 30\n");
  settings.Write("yes.conf", "fullscreen = yes\n");
  // range.conf shows that 30 is refused for scale, yet the 99 here must do no harm, because the
  // second line replaces it before the value is judged.
  settings.Write("twice.conf", "scale = 99\nscale = 2\n");
  std::string good = (settings.Path() / "good.conf").string();
  std::string missing = (settings.Path() / "missing.conf").string();
  std::string typo = (settings.Path() / "typo.conf").string();
  const struct {
    std::vector<std::string> args;
    int exitStatus;
    // An empty text is found in any string, so the cases that succeed check just the exit status.
    const char* said;
  } cases[] = {
      {{WANDER_BINARY, "--config", good, "--headless", "--keys", "esc"}, 0, ""},
      {{WANDER_BINARY, "--config", missing, "--headless", "--keys", "esc"}, 2, "/nonexistent"},
      {{WANDER_BINARY, "--config", missing, "--headless", "--keys", "esc", "--drive-c",
        world.DriveC().string()},
       0,
       ""},
      {{WANDER_BINARY, "--config", typo, "--headless", "--keys", "esc"},
       2,
       "typo.conf:1: unknown setting 'scael' (did you mean 'scale'?)"},
      {{WANDER_BINARY, "--config", (settings.Path() / "section.conf").string(), "--headless"},
       2,
       "section.conf:2: sections such as [window] are not used"},
      {{WANDER_BINARY, "--config", (settings.Path() / "range.conf").string(), "--headless"},
       2,
       "range.conf:2: '30' is refused for scale"},
      {{WANDER_BINARY, "--config", (settings.Path() / "yes.conf").string(), "--headless"},
       2,
       "yes.conf:1: fullscreen is true or false, not 'yes'"},
      // The later of two lines overrides the earlier.
      {{WANDER_BINARY, "--config", (settings.Path() / "twice.conf").string(), "--headless",
        "--drive-c", world.DriveC().string(), "--keys", "esc"},
       0, ""},
  };
  for (const auto& c : cases) {
    ProcessResult run = RunProgram(c.args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    if (c.exitStatus != 0) {
      // The first line feed must be the last character, which allows one line and no more. Empty
      // text would pass this comparison, as both sides become npos; the search above is what
      // demands a message.
      EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    }
  }
  // and the default file is the one in $XDG_CONFIG_HOME/wander.
  TempFolder home;
  std::filesystem::create_directories(home.Path() / "wander");
  std::filesystem::copy_file(missing, home.Path() / "wander" / "wander.conf");
  // The value is copied into a string because the setenv below may overwrite or free the storage
  // that getenv points to.
  std::string saved = std::getenv("XDG_CONFIG_HOME");
  // The program is started without --config, so this variable is what leads it to the file.
  setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
  ProcessResult run = RunProgram({WANDER_BINARY, "--headless", "--keys", "esc"});
  // The variable belongs to the whole test process, so it is put back as soon as the run is over
  // and later tests see their own settings folder again.
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors.find("/nonexistent/drive"), std::string::npos) << run.errors;
}

TEST_F(Program, ARecordingReplaysToTheSameStateWithItsClock) {
  // Given a run recorded with keys of every kind, at night,
  std::string recording = (world.DriveC() / "game.keys").string();
  std::string recordedState = (world.DriveC() / "recorded.json").string();
  ProcessResult recorded =
      RunProgram(Args({"--headless", "--keys", "left,x,chr:44,space,f1,ext:200,up,esc", "--clock",
                       "22:10:00.00", "--record", recording, "--state", recordedState}));
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.errors;
  // when it is played again without a clock of its own,
  std::string replayedState = (world.DriveC() / "replayed.json").string();
  // No --clock is passed, so the night has to come from the recording's clock line. Otherwise the
  // palettes in the two states would differ.
  ProcessResult replayed =
      RunProgram(Args({"--headless", "--keys", "@" + recording, "--state", replayedState}));
  ASSERT_EQ(replayed.exitStatus, 0) << replayed.errors;
  // then it ends in the same state, under the same lights.
  std::ifstream first(recordedState);
  std::ifstream second(replayedState);
  nlohmann::json a = nlohmann::json::parse(first);
  nlohmann::json b = nlohmann::json::parse(second);
  // The documents are compared whole, so any field added to the state has to replay alike as well.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b["passes"], 7);  // the keyboard poll drops ext:200
  std::ifstream text(recording);
  // The empty braces stand for the end-of-stream iterator, so the whole file is read.
  std::string content((std::istreambuf_iterator<char>(text)), {});
  // Each key carries the time it came, from the game's first wait for a key.
  std::string names = std::regex_replace(content, std::regex("@[0-9]+"), "");
  // Taking out each @ with its digits leaves text that does not depend on how fast the run went.
  // The key names must then match the list given to --keys, ext:200 included, although that key
  // made no pass.
  EXPECT_NE(names.find("clock 22:10:00.00\nkeys left,x,chr:44,space,f1,ext:200,up,esc\n"),
            std::string::npos)
      << content;
}

// The recorded run has no --keys, so its keys come from the pipe, and it ends when the pipe does
// or at an escape byte. Neither run is given a clock.
TEST_F(Program, ARecordingOfPipedInputReplaysItByteForByte) {
  // Given games that read their keys from a pipe, bytes that are no key names among them,
  const std::string inputs[] = {std::string("\x00\xe0\xf0", 3), "h\xc3\xa9llo\n",
                                std::string("\xe0H\xe0K\x00M\x1b", 7), "\xff\xfe"};
  for (const std::string& input : inputs) {
    // PrintToString writes unprintable bytes as escapes, so a failure message shows which input it
    // was.
    SCOPED_TRACE(::testing::PrintToString(input));
    std::string recording = (world.DriveC() / "piped.keys").string();
    std::string recordedState = (world.DriveC() / "piped.json").string();
    ProcessResult recorded =
        RunProgram(Args({"--headless", "--record", recording, "--state", recordedState}), input);
    // A failure stops the test here, since without a recording there is nothing to replay.
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.errors;
    // when each recording is played again with nothing on standard input,
    std::string replayedState = (world.DriveC() / "replayed.json").string();
    ProcessResult replayed =
        RunProgram(Args({"--headless", "--keys", "@" + recording, "--state", replayedState}), "");
    ASSERT_EQ(replayed.exitStatus, 0) << replayed.errors;
    // then it reaches the same state.
    std::ifstream first(recordedState);
    std::ifstream second(replayedState);
    EXPECT_EQ(nlohmann::json::parse(first), nlohmann::json::parse(second));
  }
}

TEST_F(Program, AGameFolderWithNoneOfAWorldsFilesIsRefusedBeforeAnythingIsWritten) {
  // Given a folder that is no world (a home, say) and a world that lacks only its portal table,
  TempFolder home;
  home.Write("notes.txt", "mine");
  // The host may tell capitals from small letters, so both spellings are removed. Removing a name
  // that is not there returns false and throws nothing.
  std::filesystem::remove(world.GameFolder() / "PORTAL.DAT");
  std::filesystem::remove(world.GameFolder() / "portal.dat");
  ProcessResult refused = RunProgram(
      {WANDER_BINARY, "--headless", "--game-dir", home.Path().string(), "--keys", "esc"});
  ProcessResult played = RunProgram(
      {WANDER_BINARY, "--headless", "--game-dir", world.GameFolder().string(), "--keys", "esc"});
  // then the first is one line and status 2 with nothing written there,
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.errors.find("holds none of a world's files"), std::string::npos)
      << refused.errors;
  // The folder's entries are counted from the first to the end iterator: notes.txt and nothing
  // else.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 1);
  // and the second reaches the game's own report.
  EXPECT_EQ(played.exitStatus, 53) << played.output;
}

// These mistakes must come to light before the game runs, as a recording that fails at the end
// would lose the keys already played.
TEST_F(Program, ARecordingThatCannotBeWrittenIsSaidBeforeTheGame) {
  std::string state = (world.DriveC() / "state.json").string();
  std::string linked = (world.DriveC() / "linked.json").string();
  std::ofstream(state) << "{}";
  // A hard link gives one file two paths that differ as text, so comparing the names is not enough
  // to notice that --record and --state would write over each other. The state file is created
  // first because a hard link needs an existing file.
  std::filesystem::create_hard_link(state, linked);
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--record", state, "--state", state}, "--record and --state name the same file"},
      {{"--record", linked, "--state", state}, "--record and --state name the same file"},
      {{"--record", state, "--screenshot", state}, "--record and --screenshot name the same"},
      {{"--record", "/nonexistent/game.keys"}, "--record: cannot write into the folder"},
      {{"--record", world.DriveC().string()}, "is a folder"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless", "--keys", "up,esc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult run = RunProgram(Args(args));
    EXPECT_EQ(run.exitStatus, 2) << run.errors;
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    // A game that starts writes its tile list into this folder, and SetUp leaves none there, so
    // finding neither spelling shows that the refusal came first.
    EXPECT_FALSE(std::filesystem::exists(world.GameFolder() / "TILE.LST") ||
                 std::filesystem::exists(world.GameFolder() / "tile.lst"))
        << "the game did not start";
  }
}

}  // namespace
}  // namespace wander::testing

// Runs the game in-process through the headless backend, and builds fixture worlds.
#include "support/game_run.hpp"

#include <cstdio>

#include "platform/headless/headless_platform.hpp"
#include "platform/host/host_drive.hpp"
#include "platform/keyboard/key_names.hpp"
#include "session/game_instance.hpp"
#include "support/grh_bytes.hpp"
#include "support/program_run.hpp"

namespace wander::testing {

namespace {

// "12:34:56.78" gives 12, 34, 56 and 78; with no fraction the hundredths keep their initial value.
// The copy into a string is needed because sscanf wants a closing zero byte, which a string_view
// need not have.
platform::TimeOfDay ParseClock(std::string_view clock) {
  platform::TimeOfDay time;
  std::string text(clock);
  std::sscanf(text.c_str(), "%d:%d:%d.%d", &time.hour, &time.minute, &time.second,
              &time.hundredths);
  return time;
}

}  // namespace

GameRun RunGame(const std::filesystem::path& driveC, std::string_view keys,
                std::string_view clock) {
  // When RunGameProgram gives a result, that is the run. Otherwise the same keys and clock are
  // played in this process.
  if (auto program = RunGameProgram(driveC, keys, clock)) {
    return *program;
  }
  GameRun run;
  // The keyboard is the console, whatever the test runner gives as standard input.
  platform::HostDriveFiles drive(driveC);
  platform::CapturedOutput output;
  platform::HeadlessPlatform host(drive, output, {.keys = KeysOf(keys), .time = ParseClock(clock)});
  PlaySession(host, run);
  run.output = std::move(output.text);
  return run;
}

// Fills all of the run but its output, which the caller moves in afterwards from the capture it
// owns. State and screen are read after Run returns and before the instance ends with this
// function.
void PlaySession(platform::Platform& host, GameRun& run) {
  session::GameInstance instance(host);
  run.result = instance.Run();
  run.state = instance.State();
  run.video = instance.Screen().Memory();
}

std::vector<platform::Keystroke> KeysOf(std::string_view keys) {
  auto parsed = platform::ParseKeyList(keys);
  if (!parsed) {
    // A misspelt key name raises the parser's message, so a test cannot go on with fewer keys than
    // it meant.
    throw std::runtime_error(parsed.error());
  }
  return *parsed;
}

void CopyDrive(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  // The iterator gives a folder before its contents, so the target folder exists when its files
  // are copied. For files directly in from, the folder to must exist already.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    // The game's own list, and the program's note of the order it last saw, are no part of it.
    if (entry.path().filename() == "TILE.LST" || entry.path().filename() == "tile.lst" ||
        entry.path().filename() == ".wander-tiles") {
      continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    // A copied file would otherwise get the time of the copy, and a listing by age would lose the
    // order of the tiles.
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

std::filesystem::path BundledDriveC() {
  return std::filesystem::path(WANDER_BUILD_DIR) / "drive_c";
}

std::string CrLf(std::string_view text) {
  std::string result;
  // Expects bare line feeds: "7\n" becomes "7\r\n", while a text that already has "\r\n" would get
  // a second carriage return.
  for (char c : text) {
    if (c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

int CellAttribute(const platform::VideoMemory& video, int row, int col) {
  // Reads only the top left pixel of a 16 by 16 cell on lines of 320 bytes. Row 7, column 8 is 7 *
  // 16 * 320 + 8 * 16 = 35968. This tells the tile only when it is painted in one attribute, as
  // those of FixtureWorld are.
  return video.frameBuffer[static_cast<std::size_t>(row * 16 * 320 + col * 16)];
}

FixtureWorld::FixtureWorld() {
  folder_.MakeFolder("gd/wander/tiles/chars");
  folder_.MakeFolder("gd/wander/maps");
  for (int facing = 1; facing <= 4; ++facing) {
    // The empty entry at 0 lets the facings 1 to 4 index the names directly.
    static const char* names[] = {"", "ashup", "ashrt", "ashdn", "ashlt"};
    std::string pixels(256, static_cast<char>(SpriteAttribute[facing]));
    WriteFile(std::string("tiles/chars/") + names[facing] + ".grh", GrhBytes(128, 16, pixels));
  }
  // A palette where attribute n is (n mod 64, 0, 0).
  std::string palette;
  for (int n = 0; n < 256; ++n) {
    // For example, attribute 70 gets the line "70,6,0,0".
    palette += std::to_string(n) + "," + std::to_string(n % 64) + ",0,0\r\n";
  }
  WriteFile("colors.pal", palette);
  // With no tiles yet this writes an empty list, so the file exists even in a world that never
  // adds one.
  WriteBoundaries();
}

// Gives the new tile's number, counting from 1. Tiles must be added in the order in which the test
// numbers them.
int FixtureWorld::AddTile(const std::string& name, int attribute, std::string_view blockingFlag) {
  ++tileCount_;
  std::string pixels(256, static_cast<char>(attribute));
  std::string relative = "gd/wander/tiles/" + name + ".grh";
  folder_.Write(relative, GrhBytes(128, 16, pixels));
  // The number doubles as the file's age: the third tile is stamped 3, newer than the first two,
  // so a listing by age gives the tiles in the order of their numbers.
  folder_.SetModified(relative, tileCount_);
  flags_.emplace_back(blockingFlag);
  WriteBoundaries();
  return tileCount_;
}

// Writes 12 rows of 20 cells, 240 lines, row by row. The keys of cells are row and column from 0;
// their text goes in as it is, so a test can also write something that is no number. Keys outside
// the map are ignored.
void FixtureWorld::WriteMap(const std::string& name, int fillTile,
                            const std::map<std::pair<int, int>, std::string>& cells) {
  std::string text;
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 20; ++col) {
      auto it = cells.find({row, col});
      text += it != cells.end() ? it->second : std::to_string(fillTile);
      text += "\r\n";
    }
  }
  WriteFile("maps/" + name + ".map", text);
}

void FixtureWorld::WritePortals(std::string_view text) {
  WriteFile("portal.dat", CrLf(text));
}

void FixtureWorld::WriteFile(std::string_view relative, std::string_view bytes) {
  folder_.Write("gd/wander/" + std::string(relative), bytes);
}

// Rewrites the whole list, one line for each tile in the order added, so line n belongs to tile n.
void FixtureWorld::WriteBoundaries() {
  std::string text;
  for (const std::string& flag : flags_) {
    text += flag + "\r\n";
  }
  WriteFile("boundary.lst", text);
}

}  // namespace wander::testing

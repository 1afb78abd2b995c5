// Runs the game in-process through the headless backend on a drive folder, and a small world
// builder for the tests' fixture worlds.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "session/session.hpp"
#include "support/temp_folder.hpp"
#include "world/game.hpp"

namespace wander::testing {

struct GameRun {
  session::SessionResult result;
  world::GameState state;
  platform::VideoMemory video;
  std::string output;  // what the game wrote on standard output
};

// Plays keys (names as --keys takes them) on the world in driveC with the clock fixed at the
// given time ("HH:MM:SS.hh"), until the keys run out or the game ends.
GameRun RunGame(const std::filesystem::path& driveC, std::string_view keys,
                std::string_view clock = "12:00:00.00");

// Plays one whole session on the given backend into run: its result, final state and screen.
// The backend's console output is the caller's to capture into run.output.
void PlaySession(platform::Platform& host, GameRun& run);

// The keystrokes of a key list as --keys takes it; throws on a bad name.
std::vector<platform::Keystroke> KeysOf(std::string_view keys);

// A game folder written by a test: C:\GD\WANDER with tiles of one colour each, the four hero
// sprites, a palette, maps and portals. Tile numbers follow the order of AddTile.
class FixtureWorld {
 public:
  FixtureWorld();

  std::filesystem::path DriveC() const { return folder_.Path(); }
  // The game folder on the host.
  std::filesystem::path GameFolder() const { return folder_.Path() / "gd" / "wander"; }
  const TempFolder& Folder() const { return folder_; }

  // Adds a tile filled with one attribute; returns its tile number. Flags go to "boundary.lst".
  int AddTile(const std::string& name, int attribute, std::string_view blockingFlag = "0");
  // Writes a map of 240 lines: every cell the fill tile, then the given cells (row, col) set.
  void WriteMap(const std::string& name, int fillTile,
                const std::map<std::pair<int, int>, std::string>& cells = {});
  // Writes "portal.dat" exactly as given ("\n" becomes CR LF).
  void WritePortals(std::string_view text);
  // Writes a file of the game folder as given.
  void WriteFile(std::string_view relative, std::string_view bytes);
  // Writes "boundary.lst" from the flags given to AddTile (done by AddTile too).
  void WriteBoundaries();

  // Attributes of the hero sprites, by facing 1..4, so that frames show the facing.
  static constexpr int SpriteAttribute[5] = {0, 201, 202, 203, 204};

 private:
  TempFolder folder_;
  std::vector<std::string> flags_;
  int tileCount_ = 0;
};

// Copies a drive folder (the bundled world, say) into a fresh folder with the files' times, so
// that a test's run writes its "tile.lst" there and not into the shared world. The tile list and
// the kept tile order, which runs on the source leave behind, are not copied.
void CopyDrive(const std::filesystem::path& from, const std::filesystem::path& to);

// The drive C of the bundled world in the build tree.
std::filesystem::path BundledDriveC();

// Text with "\n" replaced by CR LF.
std::string CrLf(std::string_view text);

// The attribute of the pixel at the top-left corner of a cell.
int CellAttribute(const platform::VideoMemory& video, int row, int col);

}  // namespace wander::testing

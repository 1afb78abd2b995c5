// The state of one game and the services it runs on: what every routine of the game works on.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "graphics/screen.hpp"
#include "runtime/machine.hpp"
#include "runtime/numbers.hpp"
#include "runtime/text.hpp"

namespace wander::world {

using runtime::Single;
using runtime::Text;

constexpr int MapColumns = 20;
constexpr int MapRows = 12;
constexpr int TileSize = 16;
constexpr int MaxTiles = 480;
constexpr int MapCellCount = MapColumns * MapRows;
constexpr int PortalFieldCount = 960;

constexpr Single FacingUp = 1;
constexpr Single FacingRight = 2;
constexpr Single FacingDown = 3;
constexpr Single FacingLeft = 4;

// The folder of drive C the game works in: every file of the world lies in it.
inline constexpr const char* GameFolder = "c:\\gd\\Wander";

// Where every run starts: the map "grass", row 8, column 8, facing up.
inline constexpr const char* StartMap = "grass";
constexpr Single StartRow = 8;
constexpr Single StartCol = 8;
constexpr Single StartFacing = FacingUp;

// A table indexed from 1 to Size, as the game's arrays are. Indices outside have no entry.
template <typename T, int Size>
class Table {
 public:
  // The entry at a 1-based index, or nullptr where the table has none.
  T* At(int index) {
    return InRange(index) ? &items_[static_cast<std::size_t>(index - 1)] : nullptr;
  }
  const T* At(int index) const {
    return InRange(index) ? &items_[static_cast<std::size_t>(index - 1)] : nullptr;
  }
  static constexpr bool InRange(int index) { return index >= 1 && index <= Size; }
  static constexpr int Count() { return Size; }

 private:
  std::array<T, Size> items_{};
};

// The numbers of one portal record's row and column fields as they were converted, kept with the
// texts they came from: a record is converted again only when its texts differ.
struct PortalNumbers {
  Text rowText;
  Text columnText;
  Single row = 0;
  Single column = 0;
  bool known = false;
};

// Where the name of a map being loaded came from: the destination line of a portal record.
// Not the game's own state: for the report of a failure, which can then name the line.
struct NameOrigin {
  std::shared_ptr<const runtime::DosPath> file;  // the portal file the record was read from
  std::size_t offset = 0;                        // the byte offset of the line in that file
  Text section;                                  // the map whose section holds the record
};

// The whole game state, under the names the game gives it; it lives for the whole run.
struct GameState {
  // The hero.
  Single heroRow = StartRow;
  Single heroCol = StartCol;
  Single heroFacing = StartFacing;
  // The main loop.
  Text keyPressed;
  Single heroCell = 0;
  Single hourOfDay = 0;
  int passes = 0;  // main-loop passes that received a key
  // The tile catalogue.
  Table<Text, MaxTiles> tileNames;
  Table<Single, MaxTiles> tileBlocking;
  Single tileCount = 0;
  // The current map and its portals.
  Table<Text, MapCellCount> mapCells;
  Text currentMap;
  Table<Text, PortalFieldCount> portalFields;
  // Not the game's own state: what the scans of the table have converted of it, by record.
  std::array<PortalNumbers, PortalFieldCount / 4> portalNumbers;
  // Not the game's own state either: the portal file of the table, the byte offset of each
  // field's line in it, and the origin of the destination being loaded while a portal is taken.
  std::shared_ptr<const runtime::DosPath> portalFile;
  Table<std::size_t, PortalFieldCount> portalFieldOffsets;
  std::optional<NameOrigin> mapNameOrigin;
};

// One game: its state and the machine and screen it runs on.
struct GameContext {
  GameContext(runtime::Machine& host, graphics::Screen& display) : machine(host), screen(display) {}

  runtime::Machine& machine;
  graphics::Screen& screen;
  GameState state;
};

// The tile file name of a tile number: the catalogue's name, or the empty text for a number
// that names no entry of the catalogue.
Text TileName(const GameState& state, int tileNumber);

// The tile number of a map cell's text: its numeric value rounded to the nearest integer.
int TileNumberOf(const Text& cellText);

}  // namespace wander::world

// The check of a game folder, on the game's own routines and readers.
#include "check.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>

#include "game/movement.hpp"
#include "graphics/graphic_file.hpp"
#include "graphics/palette_file.hpp"
#include "platform/host/host_drive.hpp"
#include "portal_sections.hpp"
#include "runtime/dos_names.hpp"
#include "tool_session.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"
#include "world/tile_catalogue.hpp"

namespace wander::tools {

namespace fs = std::filesystem;
using runtime::ErrorNumber;
using runtime::RuntimeError;
using runtime::Text;

namespace {

using graphics::PaletteChannel;
using graphics::PaletteNumbers;
using world::CatalogueChannel;
using world::MapChannel;
using world::MapColumns;
using world::MapRows;

// A text as it may be shown in a message: control bytes and bytes above 7Eh escaped, long texts
// cut.
std::string Shown(const Text& text) {
  // The limit counts bytes of the text, not characters shown: an escaped byte takes four
  // characters, so 40 control bytes and the dots and quotes make 165.
  constexpr std::size_t MaxShown = 40;
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tested before byte 40 is added, so a text of exactly 40 bytes is shown whole and one of 41
    // shows its first 40 and the dots.
    if (i == MaxShown) {
      shown += "...";
      break;
    }
    // Where char is signed, a byte above 7Fh would be negative: it would pass for a control byte
    // and index the digits below their start.
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte > 0x7E) {
      // The high four bits give the first digit, the low four the second: byte 26 gives 1 and 10,
      // shown as \x1A.
      static const char* digits = "0123456789ABCDEF";
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0xF];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown + "\"";
}

// Why an open of a file the game names fails, in a world maker's words.
std::string OpenHint(ErrorNumber number) {
  // DrawHint also falls back on these words, since drawing a picture has to open its file first.
  switch (number) {
    case ErrorNumber::FileNotFound:
      return "there is no such file";
    case ErrorNumber::PathNotFound:
      return "a folder of its path is missing";
    case ErrorNumber::BadFileName:
      return "the name breaks the DOS name rules (at most eight characters before one dot, "
             "three after it, no spaces or any of \"+,:;<=>[]|)";
    case ErrorNumber::BadFileNameOrNumber:
      return "the name is empty";
    case ErrorNumber::PermissionDenied:
    case ErrorNumber::PathFileAccessError:
      return "the host refuses to let it be read";
    default:
      return "it cannot be opened";
  }
}

// Whether a text reads as a number at all: one that gives 0 without holding a zero digit
// does not.
bool LooksLikeNumber(const Text& text, double value) {
  // Only a value of 0 is in doubt: "12" passes by its value, "0" and "-0.0" by their zero digit,
  // while a word that was read as 0 and holds no zero does not pass.
  return value != 0 || text.find('0') != Text::npos;
}

// The cast to int drops the fraction, so 2.5 comes back as 2 and differs, while -1 comes back
// unchanged.
bool IsWhole(runtime::Single value) {
  return value == static_cast<float>(static_cast<int>(value));
}

// Whether one step of the hero can end on the position: a cell of the grid, or a cell just off
// one edge of it (not a corner).
bool StepCanReach(runtime::Single row, runtime::Single col) {
  // The limits are one wider than the grid on each side: rows -1 to 12 and columns -1 to 20 pass
  // here.
  if (!IsWhole(row) || !IsWhole(col) || row < -1 || row > MapRows || col < -1 ||
      col > MapColumns) {
    return false;
  }
  bool rowInside = row >= 0 && row <= MapRows - 1;
  bool colInside = col >= 0 && col <= MapColumns - 1;
  // One coordinate inside is enough, which leaves out the corners: row -1, column 5 can be
  // reached; row -1, column -1 and row 12, column 20 cannot.
  return rowInside || colInside;
}

// Writes a position without needless decimals, as whole numbers are the usual case but a portal
// may hold others.
std::string Position(runtime::Single row, runtime::Single col) {
  auto number = [](runtime::Single value) {
    std::string text = std::to_string(value);
    // std::to_string writes six decimals. Cutting the zeros turns "2.500000" into "2.5" and
    // "10.000000" into "10."; the dot stops the cut, so the zero of 10 stays, and the dot itself
    // goes next.
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
      text.pop_back();
    }
    return text;
  };
  return "row " + number(row) + ", column " + number(col);
}

// Who asked for a map: the start-up, or a portal's destination line.
struct Referrer {
  std::string file;  // "portal.dat", or empty for the start-up
  // Stays 0 for the start-up, and the reports then leave the line number out.
  int line = 0;
  std::string who;  // "the start-up", "the portal of grass at row 5, column 19"
};

// What one reading of a map found. It is kept after the walk, because the checks of the hero's
// start and of unreached maps work from it without opening the file again.
struct MapScan {
  bool opened = false;
  Text path;  // the path LoadMap opens, as "maps\grass.map"
  // Set exactly when the name could not be resolved or the file could not be opened; opened is
  // false then.
  std::optional<RuntimeError> openFailure;
  // The lines as read, row by row: the cell at row r, column c is at r * MapColumns + c. Cells
  // from linesRead on were never read and are empty.
  std::array<Text, world::MapCellCount> cells{};
  int linesRead = 0;
  // Set before the open is tried, so it may hold a path even when opened is false; a reader must
  // test both.
  std::optional<runtime::DosPath> resolved;
};

// One check of one world. Its steps share the session, whose machine, screen and game state carry
// over from step to step, and the members below, so the order in Run matters: the walk draws tiles
// by the names the catalogue gave, and the last checks read what the walk collected.
class Checker {
 public:
  explicit Checker(const WorldLocation& location)
      : location_(location), session_(location) {}

  CheckResult Run();

 private:
  // The reference returned points into the vector, so it holds only until the next Add, which may
  // move the elements.
  Diagnostic& Add(Severity severity, std::string file, int line, std::string message,
                  std::optional<RuntimeError> failure = std::nullopt, std::string item = "") {
    Diagnostic diagnostic;
    diagnostic.severity = severity;
    diagnostic.file = std::move(file);
    diagnostic.line = line;
    diagnostic.item = std::move(item);
    diagnostic.message = std::move(message);
    diagnostic.failure = std::move(failure);
    result_.diagnostics.push_back(std::move(diagnostic));
    return result_.diagnostics.back();
  }

  bool EnterGameFolder();
  void CheckHostNames();
  void CheckFolders();
  void CheckCatalogue();
  void CheckTileTimes();
  void CheckBoundaries();
  void CheckPalette();
  void CheckSprites();
  void WalkMaps();
  // The reference returned stays good while other maps are scanned, since a std::map does not move
  // its entries when it grows.
  const MapScan& ScanMap(const Text& name);
  std::optional<SectionPlace> CheckPortalsOf(const Text& name, const Referrer& referrer);
  void CheckRecord(const Text& map, const SectionPlace& place, int record,
                   std::deque<std::pair<Text, Referrer>>& queue);
  void CheckHeroStart();
  void CheckUnreachedMaps();
  void CheckUnusedTiles();
  int LineOfField(const SectionPlace& place, int field) const {
    return place.firstBodyLine > 0 ? place.firstBodyLine + field - 1 : 0;
  }
  std::optional<RuntimeError> TryDraw(runtime::Single x, runtime::Single y, Text file);

  WorldLocation location_;
  ToolSession session_;
  CheckResult result_;
  // Set at the first failed open of portal.dat, so that the failure is told once and not again for
  // each further map.
  bool portalFileMissing_ = false;
  // Keyed by the name as the portal spells it, unlike portalsChecked_, which holds names in upper
  // case.
  std::map<Text, MapScan> scans_;
  std::set<Text> portalsChecked_;
  // Tile numbers drawn without failure on at least one cell of a map; CheckUnusedTiles leaves
  // these out.
  std::set<int> tilesDrawn_;
  // The flags in the order of the file: index 0 belongs to tile 1. Flags beyond the table's size
  // are kept too, so that they can be counted.
  std::vector<runtime::Single> flags_;
};

// The first failure here ends the whole check: the later steps open files relative to the game
// folder and would only report the same cause many times.
bool Checker::EnterGameFolder() {
  // With an error code to fill, is_directory gives false for a path it cannot look at instead of
  // throwing.
  std::error_code status;
  bool gameDir = !location_.gameFolder.empty();
  const fs::path& given = gameDir ? location_.gameFolder : location_.driveC;
  if (!fs::is_directory(given, status)) {
    Add(Severity::Error, "", 0,
        std::string(gameDir ? "the game folder " : "the drive C folder ") + given.string() +
            " does not exist or is no folder");
    return false;
  }
  // Whether the move worked is read from the current folder of the drive afterwards, not from the
  // call.
  session_.EnterGameFolder();
  runtime::DosPath gameFolder{'C', {"GD", "WANDER"}};
  if (session_.Machine().drive.CurrentFolder() == gameFolder) {
    return true;
  }
  Add(Severity::Error, "", 0,
      "the game folder C:\\GD\\WANDER is missing: drive C (" + location_.driveC.string() +
          ") must hold a folder gd holding a folder wander");
  return false;
}

// Host names the game cannot see, and host names that are one name to the game.
void Checker::CheckHostNames() {
  // With a game folder given, the search below ends at once. Otherwise it looks for the host's own
  // spelling of gd and then wander, as the host may tell letter cases apart: "Gd/WANDER" is found
  // in two passes.
  fs::path game = location_.gameFolder;
  for (const char* part : {"gd", "wander"}) {
    if (!location_.gameFolder.empty()) {
      break;
    }
    // The folder found by the pass before becomes the one to search. Emptying game afterwards is
    // what shows, after the loop, that this pass found nothing.
    fs::path folder = game.empty() ? location_.driveC : game;
    game.clear();
    std::error_code status;
    // With an error code, a folder that cannot be opened gives an iterator already at its end, so
    // it counts as holding nothing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, status)) {
      if (runtime::UpperCase(entry.path().filename().string()) == runtime::UpperCase(part)) {
        game = entry.path();
        break;
      }
    }
    if (game.empty()) {
      return;
    }
  }
  std::error_code status;
  // The folders still to be listed; taking from the back and adding at the back walks the whole
  // tree without recursion.
  std::vector<fs::path> folders{game};
  while (!folders.empty()) {
    fs::path folder = folders.back();
    folders.pop_back();
    // Made anew for each folder, because names clash only within one folder.
    std::map<std::string, std::vector<std::string>> byDosName;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, status)) {
      std::string name = entry.path().filename().string();
      std::string shown = fs::relative(entry.path(), game, status).generic_string();
      if (!platform::IsVisibleDosName(name)) {
        Add(Severity::Warning, shown, 0,
            "the game cannot see this " + std::string(entry.is_directory() ? "folder" : "file") +
                ": its name is not an 8.3 name (one to eight characters, a dot and one to "
                "three, no blanks or any of \"+,:;<=>[]|*?)");
        // Skips the rest for such an entry: a folder the game cannot see is not entered, so its
        // contents bring no warnings of their own.
        continue;
      }
      // Host names that differ only in letter case fall under one key: "grass.map" and "Grass.map"
      // both go to "GRASS.MAP".
      byDosName[runtime::UpperCase(name)].push_back(shown);
      if (entry.is_directory()) {
        folders.push_back(entry.path());
      }
    }
    for (auto& [dosName, hostNames] : byDosName) {
      if (hostNames.size() < 2) {
        continue;
      }
      // The host lists entries in no fixed order; sorting makes the message, and the name it puts
      // first, the same on each run.
      std::ranges::sort(hostNames);
      std::string others;
      for (std::size_t i = 1; i < hostNames.size(); ++i) {
        others += (i > 1 ? ", " : "") + hostNames[i];
      }
      Add(Severity::Warning, hostNames.front(), 0,
          "is the same name to the game as " + others +
              " (letter case does not count); the "
              "game sees only " +
              hostNames.front());
    }
  }
}

void Checker::CheckFolders() {
  // Asks the drive as the game sees it, not the host, so a folder is found here by its DOS name
  // whatever the letter case on the host.
  platform::DriveFiles& files = session_.Machine().drive.Files();
  struct Folder {
    platform::DosComponents path;
    const char* shown;
    const char* use;
  };
  const Folder folders[] = {
      {{"GD", "WANDER", "TILES"}, "tiles", "the tile graphics"},
      {{"GD", "WANDER", "TILES", "CHARS"}, "tiles\\chars", "the four hero sprites"},
      {{"GD", "WANDER", "MAPS"}, "maps", "the map files"},
  };
  for (const Folder& folder : folders) {
    if (!files.ListFolder(folder.path)) {
      Add(Severity::Error, folder.shown, 0,
          std::string("the folder is missing; it holds ") + folder.use);
    }
  }
}

void Checker::CheckCatalogue() {
  try {
    session_.LoadCatalogue();
  } catch (const RuntimeError&) {
    // The names are read before "boundary.lst"; its own check below says what went wrong.
    session_.Machine().channels.CloseAll();
  }
  const world::GameState& state = session_.State();
  if (state.tileCount == 0) {
    Add(Severity::Error, "tiles", 0,
        "the folder holds no tile files (*.grh): no map cell can be drawn");
  }
  // tileCount counts the files found and may exceed the table, so code that goes through tile
  // numbers limits it with MaxTiles first.
  if (state.tileCount > world::MaxTiles) {
    Add(Severity::Warning, "tiles", 0,
        "the folder holds " + std::to_string(static_cast<int>(state.tileCount)) +
            " tile files; the game keeps the first 480 only, by date, and the newer ones "
            "have no number");
  }
  CheckTileTimes();
  CheckBoundaries();
}

// Tiles whose files share a modification time: their order among themselves, and so their
// numbers, is left to the listing and may change when the world is copied.
void Checker::CheckTileTimes() {
  auto entries = session_.Machine().drive.Files().ListFolder({"GD", "WANDER", "TILES"});
  if (!entries) {
    return;
  }
  // Grouped by the time in nanoseconds: files count as sharing a time only when it is exactly
  // equal.
  std::map<std::int64_t, std::vector<std::string>> byTime;
  for (const platform::FolderEntry& entry : *entries) {
    if (!entry.isFolder && entry.name.ends_with(".GRH")) {
      byTime[entry.modifiedNs].push_back(entry.name);
    }
  }
  const world::GameState& state = session_.State();
  // Finds the number the catalogue gave a file by searching all names; 0 means that it has none,
  // as for a file beyond the first 480.
  auto numberOf = [&](const std::string& name) {
    for (int n = 1; n <= world::MaxTiles; ++n) {
      if (*state.tileNames.At(n) == name) {
        return n;
      }
    }
    return 0;
  };
  for (const auto& [time, names] : byTime) {
    if (names.size() < 2) {
      continue;
    }
    std::string list;
    for (const std::string& name : names) {
      list += (list.empty() ? "" : ", ") + name + " (now " + std::to_string(numberOf(name)) + ")";
    }
    Add(Severity::Warning, "tiles", 0,
        std::to_string(names.size()) + " tile files share one modification time: " + list +
            "; their numbers are not fixed (the listing orders them by name here, and copying "
            "the world may change it); give each tile file a time of its own");
  }
}

// Reads the flags one at a time, after the game's own load, so that a message can say which number
// is at fault.
void Checker::CheckBoundaries() {
  runtime::InputChannels& channels = session_.Machine().channels;
  runtime::RoutineScope scope(runtime::Routine::LoadTileCatalogue);
  try {
    channels.OpenForInput("boundary.lst", CatalogueChannel);
  } catch (const RuntimeError& failure) {
    Add(Severity::Error, "boundary.lst", 0,
        "cannot be opened: " + OpenHint(failure.Number()) + "; the game stops at start-up",
        failure);
    return;
  }
  // The end test gives -1 for true, in the manner of BASIC, so anything else means that characters
  // are left.
  while (channels.AtEndOfFile(CatalogueChannel) != -1) {
    // The place, counted from 1, of the number about to be read: with three flags stored this is
    // 4.
    int number = static_cast<int>(flags_.size()) + 1;
    try {
      flags_.push_back(channels.ReadNumber(CatalogueChannel));
    } catch (const RuntimeError& failure) {
      // The loop has just seen that characters are left, so running out of input here means that
      // they held no number.
      if (failure.Number() == ErrorNumber::InputPastEndOfFile) {
        Add(Severity::Error, "boundary.lst", 0,
            "blanks after the last line end: the game finds characters left, reads on and "
            "finds no number; remove them",
            failure, "after number " + std::to_string(number - 1));
      } else {
        Add(Severity::Error, "boundary.lst", 0, "the number cannot be read", failure,
            "number " + std::to_string(number));
      }
      // Ends at the first failure, because the place of the numbers after it would no longer be
      // certain. The flags read before it are still checked below.
      break;
    }
  }
  channels.CloseChannel(CatalogueChannel);

  int tileCount = static_cast<int>(session_.State().tileCount);
  int flagCount = static_cast<int>(flags_.size());
  if (flagCount > world::MaxTiles) {
    Add(Severity::Warning, "boundary.lst", 0,
        "holds " + std::to_string(flagCount) + " flags; the game keeps the first 480 only");
  }
  // With 12 flags and 10 tiles the message names the flags from number 11 on.
  if (flagCount > tileCount) {
    Add(Severity::Warning, "boundary.lst", 0,
        "holds " + std::to_string(flagCount) + " flags for " + std::to_string(tileCount) +
            " tiles: flags are matched to tiles by place alone, so the flags from number " +
            std::to_string(tileCount + 1) + " on belong to no tile (is a tile file missing?)");
  }
  // Flags beyond the table are left out here: the game does not keep them, so their values do not
  // matter.
  for (int index = 0; index < flagCount && index < world::MaxTiles; ++index) {
    runtime::Single flag = flags_[static_cast<std::size_t>(index)];
    if (flag != 0 && flag != 1) {
      Add(Severity::Warning, "boundary.lst", 0,
          "the flag of tile " + std::to_string(index + 1) + " is " + std::to_string(flag) +
              ": only exactly 1 blocks, every other value lets the hero pass",
          std::nullopt, "number " + std::to_string(index + 1));
    }
  }
}

void Checker::CheckPalette() {
  // The game's own load comes first, for its effect on the session's screen. A failure is passed
  // over here because the reading below finds it again and can say at which number.
  try {
    session_.LoadColours();
    // The palette loaded; only values the DAC cuts down remain to be seen.
  } catch (const RuntimeError&) {
    // A load that stopped midway may leave the palette's channel open, and it is opened again
    // below.
    session_.Machine().channels.CloseAll();
  }
  runtime::InputChannels& channels = session_.Machine().channels;
  runtime::RoutineScope scope(runtime::Routine::LoadPalette);
  try {
    channels.OpenForInput("colors.pal", PaletteChannel);
  } catch (const RuntimeError& failure) {
    Add(Severity::Error, "colors.pal", 0,
        "cannot be opened: " + OpenHint(failure.Number()) + "; the game stops at start-up",
        failure);
    return;
  }
  for (int number = 1; number <= PaletteNumbers; ++number) {
    // Four numbers make a colour, and colours count from 0: number 6 belongs to colour (6 - 1) / 4
    // = 1.
    std::string item =
        "number " + std::to_string(number) + " (colour " + std::to_string((number - 1) / 4) + ")";
    runtime::Single value = 0;
    try {
      value = channels.ReadNumber(PaletteChannel);
      // The first number of each four may be anything and is only read; the remainders 1, 2 and 3
      // are red, green and blue.
      if ((number - 1) % 4 != 0) {
        // Rounding stays inside the try because a value too large for the 16-bit integer fails
        // here and is reported with the unreadable numbers.
        std::int16_t component = runtime::RoundToInteger(value);
        if (component < 0 || component > 63) {
          // Keeping six bits wraps the value instead of limiting it: 64 shows as 0, 70 as 6 and -1
          // as 63.
          Add(Severity::Warning, "colors.pal", 0,
              "the component " + std::to_string(component) +
                  " lies outside 0..63; the screen keeps its low six bits and shows " +
                  std::to_string(component & 63),
              std::nullopt, item);
        }
      }
    } catch (const RuntimeError& failure) {
      // The failed number is the first one missing, so number - 1 were read.
      if (failure.Number() == ErrorNumber::InputPastEndOfFile) {
        Add(Severity::Error, "colors.pal", 0,
            "holds only " + std::to_string(number - 1) +
                " numbers; 1,024 are needed (256 colours of four numbers: any, red, green, "
                "blue); blanks after the last line end count as a number that is missing",
            failure);
      } else {
        Add(Severity::Error, "colors.pal", 0, "the number cannot be read or is too large", failure,
            item);
      }
      break;
    }
  }
  channels.CloseChannel(PaletteChannel);
}

// Really draws on the session's screen with the game's own routine and hands a failure back as a
// value, so callers can go on with the next picture. What was drawn before is simply drawn over.
std::optional<RuntimeError> Checker::TryDraw(runtime::Single x, runtime::Single y, Text file) {
  try {
    graphics::DrawGraphic(session_.Machine(), session_.Screen(), x, y, file);
  } catch (const RuntimeError& failure) {
    return failure;
  }
  return std::nullopt;
}

// What a failed draw of a picture means.
std::string DrawHint(const RuntimeError& failure) {
  // A draw fails either on the picture itself or on opening its file; the default case leaves the
  // second kind to OpenHint.
  switch (failure.Number()) {
    case ErrorNumber::IllegalFunctionCall:
      return "the picture does not lie wholly on the screen there, or has no width or height";
    case ErrorNumber::BadFileMode:
      return "the file is cut short: it holds fewer bytes than its header promises";
    default:
      return OpenHint(failure.Number());
  }
}

void Checker::CheckSprites() {
  // Without a graphics screen a failed draw would say nothing about the picture, so the sprites
  // are left unchecked.
  if (!session_.Screen().InGraphicsMode()) {
    return;
  }
  runtime::RoutineScope scope(runtime::Routine::MovementStep);
  for (runtime::Single facing :
       {world::FacingUp, world::FacingRight, world::FacingDown, world::FacingLeft}) {
    Text file = game::SpriteFile(facing);
    // A picture that fits at the top-left and the bottom-right cell fits on every cell.
    std::optional<RuntimeError> failure = TryDraw(0, 0, file);
    if (!failure) {
      // The top-left corner of the last cell, row 11 and column 19. It is tried only when the
      // first draw worked, so each sprite gives at most one message.
      failure = TryDraw((world::MapColumns - 1) * world::TileSize,
                        (world::MapRows - 1) * world::TileSize, file);
    }
    if (failure) {
      Add(Severity::Error, file, 0,
          "the hero sprite cannot be drawn on every cell: " + DrawHint(*failure) +
              "; the game stops when it first draws the hero this way",
          failure);
    }
  }
}

// Reads and draws a map once per spelling of its name. A later call gives the stored result and
// adds no messages, which matters as many portals may lead to one map.
const MapScan& Checker::ScanMap(const Text& name) {
  if (auto found = scans_.find(name); found != scans_.end()) {
    return found->second;
  }
  // The entry is made before the open, so a map that cannot be opened is remembered as well and
  // not tried again.
  MapScan& scan = scans_[name];
  runtime::RoutineScope scope(runtime::Routine::LoadMap);
  runtime::Machine& machine = session_.Machine();
  Text path = world::MapPath(name);
  scan.path = path;
  try {
    // Resolving stands in the same try as the open, so a name that breaks the rules and a file
    // that is missing both end up in openFailure.
    scan.resolved = runtime::ResolveDosName(path, machine.drive.CurrentFolder());
    machine.channels.OpenForInput(path, MapChannel);
  } catch (const RuntimeError& failure) {
    scan.openFailure = failure;
    return scan;
  }
  scan.opened = true;

  // Gathers the failures that repeat an earlier one. The first is told in full; for the others
  // only the lines are kept, else one bad tile could bring up to 240 messages.
  struct Repeated {
    std::size_t diagnostic = 0;
    std::vector<int> lines;
  };
  // The error number is part of the key because one tile may fail in different ways, and each way
  // needs its own message.
  std::map<std::pair<int, int>, Repeated> repeated;  // by tile number and error number
  bool lineFeedsTold = false;
  for (int line = 1; line <= world::MapCellCount; ++line) {
    int row = (line - 1) / world::MapColumns;
    int col = (line - 1) % world::MapColumns;
    Text text;
    try {
      text = machine.channels.ReadLine(MapChannel);
    } catch (const RuntimeError& failure) {
      Add(Severity::Error, path, line,
          line == 1
              ? std::string("the map is empty; it needs 240 lines")
              : "the map ends after " + std::to_string(line - 1) +
                    (line == 2 ? " line" : " lines") + "; it needs 240, one per cell, row by row",
          failure);
      // The file has no more to give, so the other cells are not reported one by one.
      break;
    }
    // Set only after a line was read, so after a short map it holds the true number of lines.
    scan.linesRead = line;
    scan.cells[static_cast<std::size_t>(line - 1)] = text;
    // Told once per map: a file with the wrong line ends would otherwise repeat it on line after
    // line.
    if (!lineFeedsTold && text.find('\n') != Text::npos) {
      lineFeedsTold = true;
      Add(Severity::Error, path, line,
          "the line holds line feeds without carriage returns: a lone LF does not end a line, "
          "so the game reads several lines as one; end lines with CR LF");
    }
    int tile = 0;
    try {
      tile = world::TileNumberOf(text);
    } catch (const RuntimeError& failure) {
      Add(Severity::Error, path, line, Shown(text) + " is no tile number the game can read",
          failure);
      // Without a tile number there is nothing to draw; the scan goes on with the next cell.
      continue;
    }
    Text file = runtime::Concat("tiles\\", world::TileName(session_.State(), tile));
    // Drawn at its own cell, not just anywhere, because a picture too large for one tile fits in
    // the middle of the screen but not at its right or bottom edge.
    std::optional<RuntimeError> failure =
        TryDraw(static_cast<runtime::Single>(col * world::TileSize),
                static_cast<runtime::Single>(row * world::TileSize), file);
    if (!failure) {
      tilesDrawn_.insert(tile);
      continue;
    }
    auto key = std::pair{tile, static_cast<int>(failure->Number())};
    if (auto seen = repeated.find(key); seen != repeated.end()) {
      seen->second.lines.push_back(line);
      continue;
    }
    std::string message;
    // An empty name means that the number lies outside the catalogue, a mistake in the map;
    // otherwise the fault is in the tile's file or its size.
    if (world::TileName(session_.State(), tile).empty()) {
      message =
          "tile number " + std::to_string(tile) + " (line " + Shown(text) +
          ") names no tile: the catalogue holds tiles 1 to " +
          std::to_string(std::min(static_cast<int>(session_.State().tileCount), world::MaxTiles));
    } else {
      message = "tile " + std::to_string(tile) + " (" + file + ") cannot be drawn at " +
                Position(static_cast<runtime::Single>(row), static_cast<runtime::Single>(col)) +
                ": " + DrawHint(*failure);
    }
    Add(Severity::Error, path, line, message, failure);
    // Kept as an index, because a reference into the vector would not outlive further calls of
    // Add.
    repeated[key].diagnostic = result_.diagnostics.size() - 1;
  }
  machine.channels.CloseChannel(MapChannel);
  // The counts are known only now, so the first message of each kind is completed after the scan.
  for (const auto& [key, seen] : repeated) {
    if (seen.lines.empty()) {
      continue;
    }
    std::string lines;
    // At most eight lines are listed: with ten repeats the message says 10, names eight and ends
    // with dots.
    for (std::size_t i = 0; i < seen.lines.size() && i < 8; ++i) {
      lines += (i > 0 ? ", " : "") + std::to_string(seen.lines[i]);
    }
    if (seen.lines.size() > 8) {
      lines += ", ...";
    }
    result_.diagnostics[seen.diagnostic].message +=
        " (the same on " + std::to_string(seen.lines.size()) + " more lines: " + lines + ")";
  }
  return scan;
}

// Loads the portals of the map with the game's own loader; the place of its section when the
// table could be loaded.
std::optional<SectionPlace> Checker::CheckPortalsOf(const Text& name, const Referrer& referrer) {
  if (portalFileMissing_) {
    return std::nullopt;
  }
  runtime::Machine& machine = session_.Machine();
  world::GameState& state = session_.State();
  // The loader takes the map from the game state, so the name must be set before the call.
  state.currentMap = name;
  std::optional<RuntimeError> failure;
  try {
    world::LoadPortals(session_.Game());
  } catch (const RuntimeError& caught) {
    failure = caught;
    // LocateSection reads portal.dat itself, and the failed load may have left it open.
    machine.channels.CloseAll();
  }
  // The loader's error alone does not show where the fault lies. The cases below go from the
  // widest to the narrowest: no file, no section, no terminator, and last a section that is whole
  // but failed to load.
  SectionPlace place = LocateSection(machine, name);
  if (place.openFailure) {
    portalFileMissing_ = true;
    Add(Severity::Error, "portal.dat", 0,
        "cannot be opened: " + OpenHint(place.openFailure->Number()) +
            "; the game stops at start-up",
        place.openFailure);
    return std::nullopt;
  }
  // Told at the line that asked for the map, since the missing section has no line of its own.
  if (!place.found) {
    Add(Severity::Error, referrer.file, referrer.line,
        "portal.dat has no section for the map " + Shown(name) + " (a line //" + name +
            ", in any letter case), needed by " + referrer.who + "; an empty section will do",
        failure);
    return std::nullopt;
  }
  if (!place.terminated) {
    Add(Severity::Error, "portal.dat", place.headerLine,
        "the section //" + name + " has no terminator: no line holding \\\\ follows it", failure);
    return std::nullopt;
  }
  if (failure) {
    Add(Severity::Error, "portal.dat", place.headerLine,
        "the section //" + name + " cannot be read", failure);
    return std::nullopt;
  }
  auto bodyLines = static_cast<int>(place.body.size());
  // The line given is the first one that no longer fits the table. A section that is too long is
  // not also tested for a multiple of four.
  if (bodyLines > world::PortalFieldCount) {
    Add(Severity::Warning, "portal.dat", place.firstBodyLine + world::PortalFieldCount,
        "the section //" + name + " has " + std::to_string(bodyLines) +
            " lines; the table holds 960 (240 portals) and the rest are never used");
  } else if (bodyLines % 4 != 0) {
    // Ten lines, for example, make two whole portals and leave two lines over.
    Add(Severity::Warning, "portal.dat", place.firstBodyLine,
        "the section //" + name + " has " + std::to_string(bodyLines) +
            " lines, not a multiple of four (row, column, destination, option per portal): "
            "the last portal is incomplete or a line is missing");
  }
  return place;
}

// Checks one portal of the loaded table and queues the map it leads to. Its four fields stand on
// four lines in a row, so each message can name the exact line.
void Checker::CheckRecord(const Text& map, const SectionPlace& place, int record,
                          std::deque<std::pair<Text, Referrer>>& queue) {
  const world::GameState& state = session_.State();
  // Records count from 0 but fields from 1: record 2 starts at field 2 * 4 + 1 = 9.
  int first = record * world::PortalRecordFields + 1;
  const auto [rowText, colText, destination, option] = world::ReadPortalFields(state, first);
  int rowLine = LineOfField(place, first);
  runtime::RoutineScope scope(runtime::Routine::CheckPortals);

  runtime::Single row = 0;
  runtime::Single col = 0;
  // Falls to false when either number fails; its variable is then still 0, and the test of the
  // position would judge a place the portal does not name.
  bool readable = true;
  for (int part = 0; part < 2; ++part) {
    const Text& text = part == 0 ? rowText : colText;
    const char* what = part == 0 ? "row" : "column";
    try {
      double value = runtime::NumericValue(text);
      (part == 0 ? row : col) = runtime::StoreNumber(value);
      // A text that reads as 0 without a zero is no error to the game. It often means that a line
      // is missing and a name now stands where a number belongs.
      if (!LooksLikeNumber(text, value)) {
        Add(Severity::Warning, "portal.dat", rowLine + part,
            std::string("the ") + what + " " + Shown(text) +
                " is not a number; the game reads it as 0 (are the lines of this portal "
                "out of step?)");
      }
    } catch (const RuntimeError& failure) {
      readable = false;
      Add(Severity::Error, "portal.dat", rowLine + part,
          std::string("the ") + what + " " + Shown(text) +
              " cannot be read as a number; the game stops at the first step on " + map,
          failure);
    }
  }
  if (readable && !StepCanReach(row, col)) {
    Add(Severity::Warning, "portal.dat", rowLine,
        "the portal of " + map + " at " + Position(row, col) +
            " can never be reached: a step ends on a cell of the grid (rows 0..11, columns "
            "0..19) or one cell off one edge of it");
  }

  // The option is compared in upper case throughout, so its letter case in the file does not
  // matter.
  Text upper = runtime::UpperCase(option);
  // FindText gives a place counted from 1, and 0 when the text is not found.
  bool plus = runtime::FindText(upper, "STAYX+") > 0;
  bool minus = runtime::FindText(upper, "STAYX-") > 0;
  int optionLine = rowLine + 3;
  // NOSTAY holds STAY itself, so the whole option is compared first. "NOSTAY now" is not equal to
  // it but still holds STAY, and is warned about.
  if (!runtime::TextEquals(upper, "NOSTAY") && !plus && !minus &&
      runtime::FindText(upper, "STAY") > 0) {
    Add(Severity::Warning, "portal.dat", optionLine,
        "the option " + Shown(option) +
            " is none of NOSTAY (the whole line, nothing else on it), STAYX+n or STAYX-n: the "
            "hero keeps the position of its step");
  }
  // Both signs are tried, so an option that holds both forms has both offsets tested.
  for (const char* sign : {"+", "-"}) {
    if ((sign[0] == '+' && !plus) || (sign[0] == '-' && !minus)) {
      continue;
    }
    try {
      // The offset is all that follows the first such sign: in "STAYX+12" the sign is at place 6
      // of 8, so the last two characters, "12", are read.
      int position = runtime::FindText(upper, sign);
      // The value itself is not needed: reading and storing it only shows whether either step
      // fails.
      runtime::StoreNumber(
          runtime::NumericValue(runtime::RightPart(upper, runtime::TextLength(upper) - position)));
    } catch (const RuntimeError& failure) {
      Add(Severity::Error, "portal.dat", optionLine,
          "the offset of the option " + Shown(option) + " cannot be read", failure);
    }
  }

  // A portal without a destination names no map, so there is nothing to follow.
  if (destination.empty()) {
    return;
  }
  // The destination is the third line of the portal, where a message about the map it names will
  // point.
  Referrer referrer{"portal.dat", rowLine + 2,
                    "the portal of " + map + " at " + Position(row, col)};
  // Queued even when the map is known already; WalkMaps drops the repeats.
  queue.emplace_back(destination, referrer);
}

// Follows the portals from the start map, nearest maps first. Portals usually lead back as well,
// and the walk ends because the portals of a map are gone through only once.
void Checker::WalkMaps() {
  std::deque<std::pair<Text, Referrer>> queue;
  queue.emplace_back(world::StartMap, Referrer{"", 0, "the start-up (the game starts on grass)"});
  while (!queue.empty()) {
    auto [name, referrer] = queue.front();
    queue.pop_front();
    const MapScan& scan = ScanMap(name);
    // Tested before the repeats are dropped, so each portal that leads to a map that cannot be
    // opened gets a message at its own line, though the file was tried only once for that
    // spelling.
    if (!scan.opened) {
      Add(Severity::Error, referrer.file, referrer.line,
          "the map " + Shown(name) + " of " + referrer.who + " cannot be opened as " + scan.path +
              ": " + OpenHint(scan.openFailure->Number()),
          scan.openFailure);
      continue;
    }
    // Compared in upper case, as portal.dat's sections are found in any letter case.
    if (portalsChecked_.contains(runtime::UpperCase(name))) {
      continue;
    }
    // Noted before the section is checked, so a section with a fault is not reported again when
    // another portal leads to the map.
    portalsChecked_.insert(runtime::UpperCase(name));
    std::optional<SectionPlace> loaded = CheckPortalsOf(name, referrer);
    if (!loaded) {
      continue;
    }
    // The table stays as the game's own loader filled it until the next map's portals.
    const SectionPlace& place = *loaded;
    const world::GameState& state = session_.State();
    int record = 0;
    // Ends at the record whose row line is empty, or past the last one the table can hold; record
    // then tells how many portals were checked.
    for (; record * world::PortalRecordFields + 1 <= world::LastPortalRecordIndex; ++record) {
      if (world::EndsPortalTable(state, record * world::PortalRecordFields + 1)) {
        break;
      }
      CheckRecord(name, place, record, queue);
    }
    auto bodyLines = static_cast<int>(place.body.size());
    // The field of the empty row line. With three portals it is 13: a section of 12 lines simply
    // ends there, while one of 20 lines has 20 - 13 = 7 more that the game does not look at.
    int endField = record * world::PortalRecordFields + 1;
    if (endField <= world::LastPortalRecordIndex && endField < bodyLines) {
      Add(Severity::Warning, "portal.dat", LineOfField(place, endField),
          "an empty row line ends the portals of " + name + " for the game: the " +
              std::to_string(bodyLines - endField) + " lines after it are never looked at");
    }
  }
}

void Checker::CheckHeroStart() {
  // The walk starts from this same constant, so the key is spelled alike.
  auto found = scans_.find(world::StartMap);
  if (found == scans_.end() || !found->second.opened) {
    return;
  }
  const MapScan& grass = found->second;
  int index = static_cast<int>(world::StartRow) * MapColumns + static_cast<int>(world::StartCol);
  // A map that ends before this cell has its message from the scan, and the empty cell must not be
  // read as a tile.
  if (grass.linesRead <= index) {
    return;
  }
  try {
    int tile = world::TileNumberOf(grass.cells[static_cast<std::size_t>(index)]);
    const runtime::Single* flag = session_.State().tileBlocking.At(tile);
    // At may give no element for a number outside the table, hence the test before the value is
    // read.
    if (flag != nullptr && *flag == 1) {
      Add(Severity::Warning, grass.path, index + 1,
          "the hero starts on row 8, column 8, on tile " + std::to_string(tile) + " (" +
              world::TileName(session_.State(), tile) +
              "), which blocks: every step from it is possible, but none back onto it");
    }
  } catch (const RuntimeError&) {
    // Already told by the scan of the map.
  }
}

// Compares the folder's files with the maps the walk opened. When a section could not be loaded
// its portals were not followed, so maps reached only through it are reported here too.
void Checker::CheckUnreachedMaps() {
  auto entries = session_.Machine().drive.Files().ListFolder({"GD", "WANDER", "MAPS"});
  if (!entries) {
    return;
  }
  // Holds resolved paths, not names, so that one file reached under different spellings counts as
  // one.
  std::set<platform::DosComponents> reached;
  for (const auto& [name, scan] : scans_) {
    if (scan.opened && scan.resolved) {
      reached.insert(scan.resolved->components);
    }
  }
  for (const platform::FolderEntry& entry : *entries) {
    platform::DosComponents path{"GD", "WANDER", "MAPS", entry.name};
    if (entry.isFolder || reached.contains(path)) {
      continue;
    }
    Add(Severity::Warning, "maps\\" + entry.name, 0,
        "no portal leads to this map from grass: the game never shows it");
  }
}

// Tries the tiles that no scan drew. A fault here is a warning, since it does not stop the game on
// the maps as they are.
void Checker::CheckUnusedTiles() {
  if (!session_.Screen().InGraphicsMode()) {
    return;
  }
  const world::GameState& state = session_.State();
  // The folder may hold more files than the table; only numbers up to 480 have a name to look up.
  int count = std::min(static_cast<int>(state.tileCount), world::MaxTiles);
  runtime::RoutineScope scope(runtime::Routine::LoadMap);
  for (int tile = 1; tile <= count; ++tile) {
    if (tilesDrawn_.contains(tile)) {
      continue;
    }
    Text file = runtime::Concat("tiles\\", world::TileName(state, tile));
    if (std::optional<RuntimeError> failure = TryDraw(0, 0, file)) {
      Add(Severity::Warning, file, 0,
          "tile " + std::to_string(tile) + " cannot be drawn: " + DrawHint(*failure) +
              "; no map uses it yet",
          failure);
    }
  }
}

// The order is part of the check: the game folder must be entered before files are opened, the
// catalogue loaded before tiles are drawn, and the walk finished before the last three checks read
// scans_ and tilesDrawn_.
CheckResult Checker::Run() {
  if (!EnterGameFolder()) {
    return result_;
  }
  CheckHostNames();
  CheckFolders();
  CheckCatalogue();
  CheckPalette();
  CheckSprites();
  WalkMaps();
  CheckHeroStart();
  CheckUnreachedMaps();
  CheckUnusedTiles();
  // A map reached under two names is scanned once per name: say each problem once.
  std::vector<Diagnostic> unique;
  // Keeps the first of equal messages, so the order of the checks stays. The failure is not
  // compared, as the message already tells the problem.
  for (Diagnostic& diagnostic : result_.diagnostics) {
    bool seen = std::ranges::any_of(unique, [&](const Diagnostic& other) {
      return other.severity == diagnostic.severity && other.file == diagnostic.file &&
             other.line == diagnostic.line && other.item == diagnostic.item &&
             other.message == diagnostic.message;
    });
    if (!seen) {
      // Leaves an emptied diagnostic behind, which does no harm because later ones are compared
      // with unique only.
      unique.push_back(std::move(diagnostic));
    }
  }
  result_.diagnostics = std::move(unique);
  return result_;
}

}  // namespace

bool CheckResult::HasErrors() const {
  // Warnings alone do not count: a world that only has warnings gives false.
  return Count(Severity::Error) > 0;
}

int CheckResult::Count(Severity severity) const {
  return static_cast<int>(std::ranges::count_if(
      diagnostics, [&](const Diagnostic& d) { return d.severity == severity; }));
}

CheckResult CheckWorld(const WorldLocation& location) {
  // A new Checker for each call, so nothing from one world carries over to the next.
  return Checker(location).Run();
}

// One line per diagnostic, in the form compilers use, such as "portal.dat:12: error: ...", so that
// editors can jump to the place.
std::string FormatText(const CheckResult& result) {
  std::string text;
  for (const Diagnostic& d : result.diagnostics) {
    // A problem that belongs to no single file is shown under "world".
    text += d.file.empty() ? std::string("world") : d.file;
    if (d.line > 0) {
      text += ":" + std::to_string(d.line);
    }
    text += d.severity == Severity::Error ? ": error: " : ": warning: ";
    if (!d.item.empty()) {
      text += d.item + ": ";
    }
    text += d.message;
    if (d.failure) {
      text += " [" + Describe(*d.failure) + "]";
    }
    text += "\n";
  }
  int errors = result.Count(Severity::Error);
  int warnings = result.Count(Severity::Warning);
  // Without any diagnostic the text stays empty, with no line of totals.
  if (errors + warnings > 0) {
    text += std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
            std::to_string(warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
  }
  return text;
}

// The same content for programs. Unlike the text, it keeps an empty file name as it is; line, item
// and error are left out when there is nothing to say, so a reader must test for them.
nlohmann::json ToJson(const CheckResult& result) {
  nlohmann::json list = nlohmann::json::array();
  for (const Diagnostic& d : result.diagnostics) {
    nlohmann::json entry;
    entry["severity"] = d.severity == Severity::Error ? "error" : "warning";
    entry["file"] = d.file;
    if (d.line > 0) {
      entry["line"] = d.line;
    }
    if (!d.item.empty()) {
      entry["item"] = d.item;
    }
    entry["message"] = d.message;
    if (d.failure) {
      // The number comes with both the plain message and the report line, so a reader needs no
      // table of error numbers of its own.
      entry["error"] = {{"number", static_cast<int>(d.failure->Number())},
                        {"message", std::string(runtime::ErrorMessage(d.failure->Number()))},
                        {"report", ReportLine(*d.failure)}};
    }
    list.push_back(std::move(entry));
  }
  return {{"errors", result.Count(Severity::Error)},
          {"warnings", result.Count(Severity::Warning)},
          {"diagnostics", std::move(list)}};
}

}  // namespace wander::tools

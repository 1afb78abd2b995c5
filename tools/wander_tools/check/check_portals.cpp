// The checks of the portal file "portal.dat", map by map as a walk from the start reaches them:
// each section found and ended, each record readable and reachable, and where it lands the hero.
#include <deque>

#include "check_context.hpp"
#include "game/movement.hpp"
#include "portal_sections.hpp"
#include "world/portal_table.hpp"

namespace wander::tools {

using runtime::RuntimeError;
using runtime::Single;
using runtime::Text;
using world::MapColumns;
using world::MapRows;

namespace {

// Who asked for a map: the start-up, or a portal's destination line.
struct Referrer {
  std::string file;  // "portal.dat", or empty for the start-up
  int line = 0;
  std::string who;  // "the start-up", "the portal of grass at row 5, column 19"
};

// Whether a text reads as a number at all: one that gives 0 without holding a zero digit
// does not.
bool LooksLikeNumber(const Text& text, double value) {
  return value != 0 || text.find('0') != Text::npos;
}

bool IsWhole(Single value) {
  return value == static_cast<float>(static_cast<int>(value));
}

// Whether one step of the hero can end on the position: a cell of the grid, or a cell just off
// one edge of it (not a corner).
bool StepCanReach(Single row, Single col) {
  if (!IsWhole(row) || !IsWhole(col) || row < -1 || row > MapRows || col < -1 || col > MapColumns) {
    return false;
  }
  bool rowInside = row >= 0 && row <= MapRows - 1;
  bool colInside = col >= 0 && col <= MapColumns - 1;
  return rowInside || colInside;
}

int LineOfField(const SectionPlace& place, int field) {
  return place.firstBodyLine > 0 ? place.firstBodyLine + field - 1 : 0;
}

const char* const FacingNames[] = {"", "up", "right", "down", "left"};

// Steps onto the portal of the map at (row, col) from each cell of the grid beside it, with the
// game's own movement and portals, and tells the first step that leaves the hero on a blocking
// cell.
void CheckLanding(CheckContext& context, const Text& map, Single row, Single col, int rowLine) {
  auto scan = context.scans.find(map);
  if (!context.session.Screen().InGraphicsMode() || scan == context.scans.end() ||
      scan->second.linesRead < world::MapCellCount) {
    return;
  }
  // The cell a step of each facing comes from.
  constexpr int RowFrom[] = {0, 1, 0, -1, 0};
  constexpr int ColFrom[] = {0, 0, -1, 0, 1};
  world::GameState& state = context.session.State();
  const auto portalFields = state.portalFields;
  const Text currentMap = state.currentMap;
  for (int facing = 1; facing <= 4; ++facing) {
    Single fromRow = row + static_cast<Single>(RowFrom[facing]);
    Single fromCol = col + static_cast<Single>(ColFrom[facing]);
    if (fromRow < 0 || fromRow > MapRows - 1 || fromCol < 0 || fromCol > MapColumns - 1) {
      continue;
    }
    for (int i = 0; i < world::MapCellCount; ++i) {
      *state.mapCells.At(i + 1) = scan->second.cells[static_cast<std::size_t>(i)];
    }
    state.portalFields = portalFields;
    state.currentMap = map;
    state.heroRow = fromRow;
    state.heroCol = fromCol;
    if (game::HeroCellBlocks(state)) {
      continue;  // The hero never stands there.
    }
    state.keyPressed = game::ArrowKeyText(static_cast<Single>(facing));
    bool blocks = false;
    try {
      runtime::RoutineScope scope(runtime::Routine::MovementStep);
      game::MovementStep(context.session.Game());
      blocks = game::HeroCellBlocks(state);
    } catch (const RuntimeError&) {
      // A destination that cannot be loaded is told where the walk reaches it.
      context.session.Machine().channels.CloseAll();
    }
    if (blocks) {
      context.sink.Add(Severity::Warning, "portal.dat", rowLine,
                       "a step " + std::string(FacingNames[facing]) + " onto the portal of " + map +
                           " at " + Position(row, col) + " leaves the hero on " +
                           Position(state.heroRow, state.heroCol) + " of " + state.currentMap +
                           ", a blocking cell: it stands inside the tile and can never step "
                           "back onto it");
      break;
    }
  }
  state.portalFields = portalFields;
  state.currentMap = currentMap;
}

// Loads the portals of the map with the game's own loader; the place of its section when the
// table could be loaded.
std::optional<SectionPlace> CheckPortalsOf(CheckContext& context, const Text& name,
                                           const Referrer& referrer) {
  if (context.portalFileMissing || context.brokenLineEnds.contains("PORTAL.DAT")) {
    return std::nullopt;
  }
  runtime::Machine& machine = context.session.Machine();
  world::GameState& state = context.session.State();
  state.currentMap = name;
  std::optional<RuntimeError> failure;
  try {
    world::LoadPortals(context.session.Game());
  } catch (const RuntimeError& caught) {
    failure = caught;
    machine.channels.CloseAll();
  }
  SectionPlace place = LocateSection(machine, name);
  if (place.openFailure) {
    context.portalFileMissing = true;
    context.sink.Add(Severity::Error, "portal.dat", 0,
                     "cannot be opened: " + OpenHint(place.openFailure->Number()) +
                         "; the game stops at start-up",
                     place.openFailure);
    return std::nullopt;
  }
  if (!place.found) {
    context.sink.Add(Severity::Error, referrer.file, referrer.line,
                     "portal.dat has no section for the map " + Shown(name) + " (a line //" + name +
                         ", in any letter case), needed by " + referrer.who +
                         "; an empty section will do",
                     failure);
    return std::nullopt;
  }
  if (!place.terminated) {
    context.sink.Add(
        Severity::Error, "portal.dat", place.headerLine,
        "the section //" + name + " has no terminator: no line holding \\\\ follows it", failure);
    return std::nullopt;
  }
  if (failure) {
    context.sink.Add(Severity::Error, "portal.dat", place.headerLine,
                     "the section //" + name + " cannot be read", failure);
    return std::nullopt;
  }
  auto bodyLines = static_cast<int>(place.body.size());
  if (bodyLines > world::PortalFieldCount) {
    context.sink.Add(Severity::Warning, "portal.dat", place.firstBodyLine + world::PortalFieldCount,
                     "the section //" + name + " has " + std::to_string(bodyLines) +
                         " lines; the table holds 960 (240 portals) and the rest are never used");
  } else if (bodyLines % 4 != 0) {
    context.sink.Add(
        Severity::Warning, "portal.dat", place.firstBodyLine,
        "the section //" + name + " has " + std::to_string(bodyLines) +
            " lines, not a multiple of four (row, column, destination, option per portal): "
            "the last portal is incomplete or a line is missing");
  }
  return place;
}

void CheckRecord(CheckContext& context, const Text& map, const SectionPlace& place, int record,
                 std::deque<std::pair<Text, Referrer>>& queue,
                 std::set<std::pair<runtime::Single, runtime::Single>>& taken) {
  const world::GameState& state = context.session.State();
  int first = record * world::PortalRecordFields + 1;
  const auto [rowText, colText, destination, option] = world::ReadPortalFields(state, first);
  int rowLine = LineOfField(place, first);
  runtime::RoutineScope scope(runtime::Routine::CheckPortals);

  runtime::Single row = 0;
  runtime::Single col = 0;
  bool readable = true;
  for (int part = 0; part < 2; ++part) {
    const Text& text = part == 0 ? rowText : colText;
    const char* what = part == 0 ? "row" : "column";
    try {
      double value = runtime::NumericValue(text);
      (part == 0 ? row : col) = runtime::StoreNumber(value);
      if (!LooksLikeNumber(text, value)) {
        context.sink.Add(
            Severity::Warning, "portal.dat", rowLine + part,
            std::string("the ") + what + " " + Shown(text) +
                " is not a number; the game reads it as 0 (are the lines of this portal "
                "out of step?)");
      }
    } catch (const RuntimeError& failure) {
      readable = false;
      context.sink.Add(Severity::Error, "portal.dat", rowLine + part,
                       std::string("the ") + what + " " + Shown(text) +
                           " cannot be read as a number; the game stops at the first step on " +
                           map,
                       failure);
    }
  }
  if (readable && !StepCanReach(row, col)) {
    context.sink.Add(
        Severity::Warning, "portal.dat", rowLine,
        "the portal of " + map + " at " + Position(row, col) +
            " can never be reached: a step ends on a cell of the grid (rows 0..11, columns "
            "0..19) or one cell off one edge of it");
  }

  Text upper = runtime::UpperCase(option);
  bool plus = runtime::FindText(upper, "STAYX+") > 0;
  bool minus = runtime::FindText(upper, "STAYX-") > 0;
  int optionLine = rowLine + 3;
  if (!runtime::TextEquals(upper, "NOSTAY") && !plus && !minus &&
      runtime::FindText(upper, "STAY") > 0) {
    context.sink.Add(
        Severity::Warning, "portal.dat", optionLine,
        "the option " + Shown(option) +
            " is none of NOSTAY (the whole line, nothing else on it), STAYX+n or STAYX-n: the "
            "hero keeps the position of its step");
  }
  for (const char* sign : {"+", "-"}) {
    if ((sign[0] == '+' && !plus) || (sign[0] == '-' && !minus)) {
      continue;
    }
    try {
      int position = runtime::FindText(upper, sign);
      runtime::StoreNumber(
          runtime::NumericValue(runtime::RightPart(upper, runtime::TextLength(upper) - position)));
    } catch (const RuntimeError& failure) {
      context.sink.Add(Severity::Error, "portal.dat", optionLine,
                       "the offset of the option " + Shown(option) + " cannot be read", failure);
    }
  }

  // Only the first record at a cell is ever taken.
  if (readable && taken.emplace(row, col).second) {
    CheckLanding(context, map, row, col, rowLine);
  }
  if (destination.empty()) {
    return;
  }
  Referrer referrer{"portal.dat", rowLine + 2,
                    "the portal of " + map + " at " + Position(row, col)};
  queue.emplace_back(destination, referrer);
}

}  // namespace

void CheckMapsAndPortals(CheckContext& context) {
  WalkMaps(context);
  CheckHeroStart(context);
}

void WalkMaps(CheckContext& context) {
  std::deque<std::pair<Text, Referrer>> queue;
  queue.emplace_back(world::StartMap, Referrer{"", 0, "the start-up (the game starts on grass)"});
  while (!queue.empty()) {
    auto [name, referrer] = queue.front();
    queue.pop_front();
    const MapScan& scan = ScanMap(context, name);
    if (!scan.opened) {
      context.sink.Add(Severity::Error, referrer.file, referrer.line,
                       "the map " + Shown(name) + " of " + referrer.who + " cannot be opened as " +
                           context.sink.HostPath(scan.path) + ": " +
                           OpenHint(scan.openFailure->Number()),
                       scan.openFailure);
      continue;
    }
    if (context.portalsChecked.contains(runtime::UpperCase(name))) {
      continue;
    }
    context.portalsChecked.insert(runtime::UpperCase(name));
    std::optional<SectionPlace> loaded = CheckPortalsOf(context, name, referrer);
    if (!loaded) {
      continue;
    }
    // The table stays as the game's own loader filled it until the next map's portals.
    const SectionPlace& place = *loaded;
    const world::GameState& state = context.session.State();
    std::set<std::pair<runtime::Single, runtime::Single>> taken;
    int record = 0;
    for (; record * world::PortalRecordFields + 1 <= world::LastPortalRecordIndex; ++record) {
      if (world::EndsPortalTable(state, record * world::PortalRecordFields + 1)) {
        break;
      }
      CheckRecord(context, name, place, record, queue, taken);
    }
    context.sink.Result().portals += record;
    auto bodyLines = static_cast<int>(place.body.size());
    int endField = record * world::PortalRecordFields + 1;
    if (endField <= world::LastPortalRecordIndex && endField < bodyLines) {
      context.sink.Add(Severity::Warning, "portal.dat", LineOfField(place, endField),
                       "an empty row line ends the portals of " + name + " for the game: the " +
                           std::to_string(bodyLines - endField) +
                           " lines after it are never looked at");
    }
  }
}

}  // namespace wander::tools

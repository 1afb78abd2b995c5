// The walk of a built world with the game's own code.
#include "world_walk.hpp"

#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "game/movement.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"

namespace wander::tools {

namespace {

using runtime::Single;
using runtime::Text;

// The tables of one map as LoadMap and LoadPortals leave them.
struct MapTables {
  world::Table<Text, world::MapCellCount> mapCells;
  world::Table<Text, world::PortalFieldCount> portalFields;
};

// One node of the search: a map and the hero's cell on it. The ordering runs by map, then row,
// then column, so that places can be kept in a set.
struct Place {
  Text map;
  Single row = 0;
  Single col = 0;
  // Spelt out: not every standard library this is built with compares texts by <=>.
  bool operator<(const Place& other) const {
    return std::tie(map, row, col) < std::tie(other.map, other.row, other.col);
  }
};

// The order in which StepFrom tries the arrows at each place. The value of a facing is also the
// index into the three arrays below, where up is at 1 and left at 4; entry 0 is a filler.
constexpr Single Facings[] = {world::FacingUp, world::FacingRight, world::FacingDown,
                              world::FacingLeft};
const char* const FacingNames[] = {"", "up", "right", "down", "left"};

// The cell a step of each facing goes to, for naming the portal of a step in messages.
constexpr int RowStep[] = {0, -1, 0, 1, 0};
// Facing right is index 2, so a step from row 8, column 19 aims at row 8, column 20, just where a
// portal off the right edge is listed.
constexpr int ColStep[] = {0, 0, 1, 0, -1};

// Turns the six decimals of to_string into the shortest form: "8.000000" becomes "8." and then
// "8", and "2.500000" becomes "2.5". The point stops the trimming, so 10 keeps its zero.
std::string Number(Single value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  return text;
}

std::string Cell(Single row, Single col) {
  return "(row " + Number(row) + ", column " + Number(col) + ")";
}

// A breadth-first search over the places of the hero, using one game session for all steps. Run
// starts the game and queues the start place; StepFrom sets the session to a place, makes one step
// and queues the place it led to if it is new. Remember saves the tables of each map when it is
// first entered, so a later step from that map needs no loading.
class Walk {
 public:
  Walk(const WorldLocation& built, const WorldSource& world) : session_(built), world_(world) {}

  WalkOutcome Run();

 private:
  // Must run while the session still holds the tables of currentMap. A map already saved keeps its
  // first copy, and the number of entries later serves as the number of maps reached.
  void Remember() {
    const world::GameState& state = session_.State();
    tables_.try_emplace(state.currentMap, MapTables{state.mapCells, state.portalFields});
  }
  void StepFrom(const Place& from, Single facing);
  std::string PortalLine(const Text& map, Single row, Single col) const;

  ToolSession session_;
  // Held by reference, so the sources must outlive the walk.
  const WorldSource& world_;
  WalkOutcome outcome_;
  std::map<Text, MapTables> tables_;
  // Places are added here when they are queued, not when they are stepped from, so no place is
  // queued twice.
  std::set<Place> seen_;
  std::deque<Place> pending_;
  std::set<std::tuple<Text, Single, Single>> stepTargets_;  // cells some step went onto
  // Keyed by the text of the cell: several steps may lead onto one blocking cell, but StepFrom
  // reports it once.
  std::set<std::string> blockingTold_;
};

// Where the portal of a map at a cell is written in the sources, as "portals.txt:12".
std::string Walk::PortalLine(const Text& map, Single row, Single col) const {
  auto found = world_.maps.find(map);
  if (found != world_.maps.end()) {
    for (const SourcePortal& portal : found->second.portals) {
      // The first portal listed for the cell wins. A cell that holds none gives the plain file
      // name, without a line.
      if (static_cast<Single>(portal.row) == row && static_cast<Single>(portal.col) == col) {
        return (world_.folder / "portals.txt").string() + ":" + std::to_string(portal.line);
      }
    }
  }
  return (world_.folder / "portals.txt").string();
}

void Walk::StepFrom(const Place& from, Single facing) {
  world::GameState& state = session_.State();
  // Requires a map that Remember has saved; at throws otherwise. Places are queued only after
  // that, so those from the queue qualify.
  const MapTables& tables = tables_.at(from.map);
  // The step before may have gone through a portal and left another map's tables and position in
  // the session. Tables, map, cell and key are therefore all set again; the rest of the state
  // carries over.
  state.mapCells = tables.mapCells;
  state.portalFields = tables.portalFields;
  state.currentMap = from.map;
  state.heroRow = from.row;
  state.heroCol = from.col;
  state.keyPressed = game::ArrowKeyText(facing);
  auto f = static_cast<std::size_t>(facing);
  Single targetRow = from.row + static_cast<Single>(RowStep[f]);
  Single targetCol = from.col + static_cast<Single>(ColStep[f]);
  // Noted before the step, under the map it starts from, because the step itself may change both
  // map and position.
  stepTargets_.emplace(from.map, targetRow, targetCol);
  try {
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    game::MovementStep(session_.Game());
  } catch (const runtime::RuntimeError& failure) {
    // A step broken off midway may leave channels open, which would disturb the next step. The
    // failed step queues no place, but the walk goes on with the others.
    session_.Machine().channels.CloseAll();
    outcome_.errors.push_back(
        PortalLine(from.map, targetRow, targetCol) + ": a step " + FacingNames[f] + " from " +
        from.map + " " + Cell(from.row, from.col) + " makes the game stop: " + ReportLine(failure));
    return;
  }
  // Comes before the new place is queued, so that the tables of its map are there when its turn
  // comes.
  Remember();
  Place to{state.currentMap, state.heroRow, state.heroCol};
  if (game::HeroCellBlocks(state)) {
    std::string where = to.map + " " + Cell(to.row, to.col);
    if (blockingTold_.insert(where).second) {
      outcome_.errors.push_back(
          PortalLine(from.map, targetRow, targetCol) + ": a step " + FacingNames[f] + " from " +
          from.map + " " + Cell(from.row, from.col) + " leaves the hero on the blocking cell " +
          Cell(to.row, to.col) + " of " + to.map +
          ": it stands inside the tile and could never step back onto it");
    }
  }
  // A step that does not move the hero ends at the place it began, which is already in the set, so
  // nothing is queued.
  if (seen_.insert(to).second) {
    pending_.push_back(to);
  }
}

WalkOutcome Walk::Run() {
  try {
    session_.StartUp();
    // Read after StartUp, which is when the game makes its listing; a missing listing becomes an
    // empty text.
    const std::string* list = session_.Overlay().Written({"GD", "WANDER", "TILE.LST"});
    outcome_.tileList = list != nullptr ? *list : "";
    runtime::RoutineScope scope(runtime::Routine::GameMain);
    Text name = world::StartMap;
    world::LoadMap(session_.Game(), name);
    world::LoadPortals(session_.Game());
  } catch (const runtime::RuntimeError& failure) {
    outcome_.errors.push_back(world_.folder.string() +
                              ": the built world does not start: " + ReportLine(failure));
    // Without a started game there is nothing to step, so positions and maps stay 0 and the error
    // is the only finding.
    return outcome_;
  }
  Remember();
  world::GameState& state = session_.State();
  Place start{world::StartMap, world::StartRow, world::StartCol};
  state.heroRow = start.row;
  state.heroCol = start.col;
  // A blocked start is an error but does not end the walk, so one run can report other mistakes as
  // well.
  if (game::HeroCellBlocks(state)) {
    outcome_.errors.push_back(world_.maps.at(world::StartMap).file.string() +
                              ": the start cell (8, 8) blocks: the hero could never come back "
                              "to it");
  }
  seen_.insert(start);
  pending_.push_back(start);
  // Takes the oldest place first and tries four steps from it. The loop ends once no step finds a
  // new place.
  while (!pending_.empty()) {
    Place from = pending_.front();
    pending_.pop_front();
    for (Single facing : Facings) {
      StepFrom(from, facing);
    }
  }
  // Each place in the set was also queued and taken off again, so its size is the number of places
  // stepped from.
  outcome_.positions = static_cast<int>(seen_.size());
  outcome_.maps = static_cast<int>(tables_.size());
  for (const auto& [name, map] : world_.maps) {
    if (!tables_.contains(name)) {
      outcome_.errors.push_back(map.file.string() + ": the hero can never reach this map");
      // The portals of an unreached map are passed over; warning about each would only repeat this
      // error.
      continue;
    }
    for (const SourcePortal& portal : map.portals) {
      if (!stepTargets_.contains(
              {name, static_cast<Single>(portal.row), static_cast<Single>(portal.col)})) {
        outcome_.warnings.push_back(
            (world_.folder / "portals.txt").string() + ":" + std::to_string(portal.line) +
            ": no step onto the portal of " + name + " " +
            Cell(static_cast<Single>(portal.row), static_cast<Single>(portal.col)) +
            " was found: it can never be reached, unless another portal of the same step "
            "lands there");
      }
    }
  }
  return outcome_;
}

}  // namespace

WalkOutcome WalkBuiltWorld(const WorldLocation& built, const WorldSource& world) {
  return Walk(built, world).Run();
}

}  // namespace wander::tools

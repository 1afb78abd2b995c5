// The graph of a world, walked with the game's own loaders, and its picture and texts.
#include "world_graph.hpp"

#include <algorithm>
#include <deque>
#include <set>

#include "graphics/console_font.hpp"
#include "scanned_portals.hpp"
#include "tool_session.hpp"
#include "world/map_file.hpp"
#include "world/portal_table.hpp"
#include "world/portal_traversal.hpp"

namespace wander::tools {

namespace {

constexpr int MapWidth = world::MapColumns * world::TileSize;
constexpr int MapHeight = world::MapRows * world::TileSize;
constexpr int Margin = 40;
constexpr int NameHeight = 12;
// A slot is one place in the grid of maps: the map's picture with a margin on all sides, and above
// it a strip for the name.
constexpr int SlotWidth = MapWidth + 2 * Margin;
constexpr int SlotHeight = MapHeight + 2 * Margin + NameHeight;

constexpr Rgb Background{24, 24, 32};
constexpr Rgb NameColour{255, 255, 255};
constexpr Rgb LinkColour{255, 224, 0};
constexpr Rgb LabelColour{255, 255, 255};
constexpr Rgb LabelBackground{0, 0, 0};
constexpr Rgb FailureColour{120, 0, 0};

// Portals of one map that lead to one destination with one option.
struct LinkGroup {
  runtime::Text from;
  runtime::Text to;  // the destination map; the same map for an empty destination
  runtime::Text option;
  // In the order the links were read, and never empty in a group made by GroupLinks. EdgeDirection
  // reads the first and GroupCell the first and last.
  std::vector<std::pair<float, float>> positions;  // row, column
};

// Groups keep the order in which their first link appears, and the layout, texts and labels all
// follow that order. Two portals from grass to one map with the same option become one group with
// two positions.
std::vector<LinkGroup> GroupLinks(const WorldGraph& graph) {
  std::vector<LinkGroup> groups;
  for (const PortalLink& link : graph.links) {
    runtime::Text to = link.destination.empty() ? link.from : link.destination;
    auto found = std::ranges::find_if(groups, [&](const LinkGroup& group) {
      return group.from == link.from && group.to == to && group.option == link.option;
    });
    if (found == groups.end()) {
      groups.push_back({link.from, to, link.option, {}});
      // push_back may move the vector's elements and make the old iterator invalid, so it is taken
      // anew.
      found = groups.end() - 1;
    }
    found->positions.emplace_back(link.row, link.col);
  }
  return groups;
}

bool IsNoStay(const runtime::Text& option) {
  return runtime::TextEquals(runtime::UpperCase(option), "NOSTAY");
}

// The grid direction of a portal group that leaves its map through an edge, or (0, 0).
std::pair<int, int> EdgeDirection(const LinkGroup& group) {
  if (!IsNoStay(group.option) || group.positions.empty()) {
    return {0, 0};
  }
  // Only the first position decides for the whole group. The result is a step in the grid of
  // slots, x first and y downwards, so a portal at row -1 gives (0, -1), the slot above.
  auto [row, col] = group.positions.front();
  if (row == -1) {
    return {0, -1};
  }
  if (row == world::MapRows) {
    return {0, 1};
  }
  if (col == world::MapColumns) {
    return {1, 0};
  }
  if (col == -1) {
    return {-1, 0};
  }
  return {0, 0};
}

// std::to_string writes six decimals, which are cut back: 8.5 goes from 8.500000 to 8.5, and 10
// from 10.000000 to "10." and then 10. The point stops the cutting, so the zero of 10 stays.
std::string Number(float value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') {
    text.pop_back();
  }
  return text;
}

std::string Positions(const LinkGroup& group) {
  std::string text;
  for (auto [row, col] : group.positions) {
    text += " (" + Number(row) + "," + Number(col) + ")";
  }
  return text;
}

// A quote or backslash in a name would end or change a Graphviz string, so each gets a backslash
// before it.
std::string Quoted(const runtime::Text& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

// Grid slots for the maps: grass first, every other map where it is first found, beside its
// finder in the direction of the edge it leaves through when that slot is free, else in the
// nearest free slot.
std::map<runtime::Text, std::pair<int, int>> PlaceMaps(const WorldGraph& graph,
                                                       const std::vector<LinkGroup>& groups) {
  std::map<runtime::Text, std::pair<int, int>> slots;
  std::set<std::pair<int, int>> taken;
  auto place = [&](const runtime::Text& name, std::pair<int, int> slot) {
    slots[name] = slot;
    taken.insert(slot);
  };
  auto nearestFree = [&](std::pair<int, int> from) {
    // Searches square rings of growing size around the start. It ends because only finitely many
    // slots are taken, so some ring has a free one.
    for (int ring = 1;; ++ring) {
      std::optional<std::pair<int, int>> best;
      int bestDistance = 0;
      for (int dy = -ring; dy <= ring; ++dy) {
        for (int dx = -ring; dx <= ring; ++dx) {
          std::pair<int, int> slot{from.first + dx, from.second + dy};
          // Skips the inside of the square, which smaller rings have already covered, and slots in
          // use.
          if (std::max(std::abs(dx), std::abs(dy)) != ring || taken.contains(slot)) {
            continue;
          }
          int distance = std::abs(dx) + std::abs(dy);
          // Within a ring, slots straight beside the start win over the corners: distance 1
          // against 2 in the first ring. On a tie the first one scanned stays, so with all free
          // the slot above is chosen.
          if (!best || distance < bestDistance) {
            best = slot;
            bestDistance = distance;
          }
        }
      }
      if (best) {
        return *best;
      }
    }
  };
  for (const WorldMap& map : graph.maps) {
    if (!slots.contains(map.name)) {
      // The first map takes the centre. Later maps in walk order normally have a slot already,
      // given by the map that links to them; one without a link goes near the centre.
      place(map.name, slots.empty() ? std::pair{0, 0} : nearestFree({0, 0}));
    }
    for (const LinkGroup& group : groups) {
      if (group.from != map.name || slots.contains(group.to)) {
        continue;
      }
      auto [dx, dy] = EdgeDirection(group);
      std::pair<int, int> from = slots[map.name];
      std::pair<int, int> beside{from.first + dx, from.second + dy};
      // (0, 0) means that the group leaves through no edge, so there is no side to prefer and the
      // nearest free slot is used.
      if ((dx != 0 || dy != 0) && !taken.contains(beside)) {
        place(group.to, beside);
      } else {
        place(group.to, nearestFree(from));
      }
    }
  }
  return slots;
}

// The pixel of a cell's centre in a map drawn with its top-left corner at (x, y).
std::pair<int, int> CellCentre(int x, int y, float row, float col) {
  // Also works for portals off the grid: column -1 gives a point half a tile left of the map,
  // which lies in the slot's margin.
  return {x + static_cast<int>(col * world::TileSize) + world::TileSize / 2,
          y + static_cast<int>(row * world::TileSize) + world::TileSize / 2};
}

// The facing of the step that reaches a portal at a position: off an edge, the only step that
// gets there; inside the grid, a step up, the way a door is usually walked into.
runtime::Single ApproachFacing(float row, float col) {
  // Row -1 needs no test of its own, since the step off the top edge is also a step up and falls
  // through to the last return.
  if (row == world::MapRows) {
    return world::FacingDown;
  }
  if (col == world::MapColumns) {
    return world::FacingRight;
  }
  if (col == -1) {
    return world::FacingLeft;
  }
  return world::FacingUp;
}

// Where the hero lands in the destination, by the game's own placement, brought onto the grid
// as the movement step does; nullopt for an option whose offset the game cannot read.
std::optional<std::pair<float, float>> Landing(const LinkGroup& group, float row, float col) {
  world::HeroPlace landing;
  try {
    landing = world::PortalLanding(group.option, {row, col, ApproachFacing(row, col)});
  } catch (const runtime::RuntimeError&) {
    return std::nullopt;
  }
  // A landing beyond an edge is pulled to the nearest cell: row -1 becomes 0, and row 12 of a map
  // of 12 rows becomes 11.
  return std::pair{std::clamp(landing.row, 0.0f, static_cast<float>(world::MapRows - 1)),
                   std::clamp(landing.col, 0.0f, static_cast<float>(world::MapColumns - 1))};
}

// The cell a group of portals is drawn from: the middle of its first and last portal.
std::pair<float, float> GroupCell(const LinkGroup& group) {
  // Portals from (-1, 4) to (-1, 7) give (-1, 5.5), so the result may lie between cells. The group
  // must have a position.
  auto [first, last] = std::pair{group.positions.front(), group.positions.back()};
  return {(first.first + last.first) / 2, (first.second + last.second) / 2};
}

}  // namespace

// Walks breadth first from the start map, loading every map in one session. A failure of a single
// map is recorded in that map and the walk goes on; only a failed start-up ends it, with no maps
// or links in the graph.
WorldGraph WalkWorld(const WorldLocation& location, int hour) {
  WorldGraph graph;
  ToolSession session(location, hour);
  try {
    session.StartUp();
  } catch (const runtime::RuntimeError& failure) {
    graph.startFailure = ReportLine(failure);
    return graph;
  }
  std::deque<runtime::Text> queue{world::StartMap};
  // Holds every name that was ever queued, not just those loaded, so maps that link to each other
  // in a circle are each loaded once.
  std::set<runtime::Text> found{world::StartMap};
  runtime::RoutineScope scope(runtime::Routine::CheckPortals);
  while (!queue.empty()) {
    WorldMap map;
    map.name = queue.front();
    queue.pop_front();
    try {
      runtime::Text name = map.name;
      world::LoadMap(session.Game(), name);
      // Copied before the portals are loaded, so a map whose portals fail still has its picture.
      map.picture = session.Screen().Memory();
      world::LoadPortals(session.Game());
    } catch (const runtime::RuntimeError& failure) {
      // The same session goes on to the next map, and a load that stopped part way may have left
      // channels open.
      session.Machine().channels.CloseAll();
      map.failure = ReportLine(failure);
      graph.maps.push_back(std::move(map));
      continue;
    }
    const world::GameState& state = session.State();
    for (int index : ScannedPortalRecords(state)) {
      PortalLink link;
      link.from = map.name;
      link.record = PortalRecordNumber(index);
      try {
        world::PortalRecord record = world::ReadPortalRecord(state, index);
        link.row = record.row;
        link.col = record.column;
        link.destination = std::move(record.destination);
        link.option = std::move(record.option);
      } catch (const runtime::RuntimeError& failure) {
        // The first unreadable record ends the reading for this map. The links read before it stay
        // in the graph, and the map is still added below with its picture and the failure.
        map.failure = ReportLine(failure);
        break;
      }
      // An empty destination means the same map and is not queued. The link itself is recorded in
      // any case, also when its destination is already known.
      if (!link.destination.empty() && !found.contains(link.destination)) {
        found.insert(link.destination);
        queue.push_back(link.destination);
      }
      graph.links.push_back(std::move(link));
    }
    graph.maps.push_back(std::move(map));
  }
  return graph;
}

// Lists the map names in walk order, then the failures, then one line for each group, such as
// "grass -> cave [-] at (8,3) (8,4)". After a failed start-up there is only the message.
std::string GraphText(const WorldGraph& graph) {
  if (!graph.startFailure.empty()) {
    return "the game stops at start-up: " + graph.startFailure + "\n";
  }
  std::string text = "maps:";
  for (const WorldMap& map : graph.maps) {
    text += " " + map.name;
  }
  text += "\n";
  for (const WorldMap& map : graph.maps) {
    if (!map.failure.empty()) {
      text += map.name + ": fails: " + map.failure + "\n";
    }
  }
  for (const LinkGroup& group : GroupLinks(graph)) {
    text += group.from + " -> " + group.to + " [" + (group.option.empty() ? "-" : group.option) +
            "] at" + Positions(group) + "\n";
  }
  return text;
}

std::string GraphDot(const WorldGraph& graph) {
  std::string dot = "digraph world {\n  node [shape=box];\n";
  for (const WorldMap& map : graph.maps) {
    dot += "  " + Quoted(map.name);
    if (!map.failure.empty()) {
      dot += " [color=red, tooltip=" + Quoted(map.failure) + "]";
    }
    dot += ";\n";
  }
  for (const LinkGroup& group : GroupLinks(graph)) {
    std::string label = group.option.empty() ? "-" : group.option;
    // The arrow stands for the whole group, so its label tells how many portals it has: three
    // without an option give "- x3". The positions go into the tooltip.
    if (group.positions.size() > 1) {
      label += " x" + std::to_string(group.positions.size());
    }
    dot += "  " + Quoted(group.from) + " -> " + Quoted(group.to) + " [label=" + Quoted(label) +
           ", tooltip=" + Quoted("at" + Positions(group)) + "];\n";
  }
  return dot + "}\n";
}

namespace {

// The picture's layout: the slots of the maps and where each map's picture begins.
struct Layout {
  std::map<runtime::Text, std::pair<int, int>> slots;
  // The bounds start at 0 because the first map is placed at slot (0, 0), so they cover it from
  // the start.
  int minX = 0;
  int minY = 0;
  int maxX = 0;
  int maxY = 0;

  // Subtracting the smallest slot moves negative slots into the picture: with minX -1, slot -1
  // begins at x = Margin. A name without a slot makes at() throw, so callers check unknown names
  // first.
  std::pair<int, int> Origin(const runtime::Text& name) const {
    auto [sx, sy] = slots.at(name);
    return {(sx - minX) * SlotWidth + Margin, (sy - minY) * SlotHeight + Margin + NameHeight};
  }
};

Layout MakeLayout(const WorldGraph& graph, const std::vector<LinkGroup>& groups) {
  Layout layout;
  layout.slots = PlaceMaps(graph, groups);
  for (const auto& [name, slot] : layout.slots) {
    layout.minX = std::min(layout.minX, slot.first);
    layout.minY = std::min(layout.minY, slot.second);
    layout.maxX = std::max(layout.maxX, slot.first);
    layout.maxY = std::max(layout.maxY, slot.second);
  }
  return layout;
}

// The line of a group of portals, from the portal to where the hero lands, and its label.
struct LinkLine {
  int startX = 0;
  int startY = 0;
  int endX = 0;
  int endY = 0;
  std::string label;
};

// Lines come out in group order. A group is left out when one of its maps has no slot or its
// landing cannot be worked out, so there may be fewer lines than groups.
std::vector<LinkLine> LinkLines(const std::vector<LinkGroup>& groups, const Layout& layout) {
  std::vector<LinkLine> lines;
  for (const LinkGroup& group : groups) {
    if (!layout.slots.contains(group.from) || !layout.slots.contains(group.to)) {
      continue;
    }
    auto [row, col] = GroupCell(group);
    std::optional<std::pair<float, float>> landing = Landing(group, row, col);
    if (!landing) {
      continue;
    }
    auto [fx, fy] = layout.Origin(group.from);
    auto [tx, ty] = layout.Origin(group.to);
    auto [startX, startY] = CellCentre(fx, fy, row, col);
    auto [endX, endY] = CellCentre(tx, ty, landing->first, landing->second);
    lines.push_back({startX, startY, endX, endY, group.option.empty() ? "-" : group.option});
  }
  return lines;
}

// The comparisons are strict, so boxes that only touch do not overlap.
bool Overlaps(const WorldLabel& a, const WorldLabel& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Each label on its line, at the first place along it (a third of the way from the portal,
// then nearer and further) where it overlaps no label placed before; where every place along
// the line is taken, moved down below the others.
std::vector<WorldLabel> PlaceLabels(const std::vector<LinkLine>& lines) {
  constexpr double Places[] = {1.0 / 3, 0.25, 0.45, 0.15, 0.55, 0.65, 0.75, 0.85};
  std::vector<WorldLabel> placed;
  for (const LinkLine& line : lines) {
    // The box has the size that DrawLabel fills, text and margin together, so the overlap test
    // covers the background as well as the letters.
    WorldLabel label{0, 0, TextWidth(line.label) + 2, graphics::GlyphSize + 2, line.label};
    // Centres the box on a point of the line, where 0 is the portal and 1 the landing.
    auto at = [&](double place) {
      label.x = line.startX + static_cast<int>((line.endX - line.startX) * place) - label.width / 2;
      label.y =
          line.startY + static_cast<int>((line.endY - line.startY) * place) - label.height / 2;
    };
    auto free = [&] {
      return std::ranges::none_of(placed,
                                  [&](const WorldLabel& other) { return Overlaps(label, other); });
    };
    bool found = false;
    for (double place : Places) {
      at(place);
      if (free()) {
        found = true;
        break;
      }
    }
    if (!found) {
      // Goes back to the preferred place and from there down, one label height and a pixel at a
      // time. This ends because the labels already placed are finite in number.
      at(Places[0]);
      while (!free()) {
        label.y += label.height + 1;
      }
    }
    placed.push_back(label);
  }
  return placed;
}

}  // namespace

// Takes the same steps from the graph as WorldPicture does, so the places given here are those
// where the picture draws its labels.
std::vector<WorldLabel> WorldLabels(const WorldGraph& graph) {
  std::vector<LinkGroup> groups = GroupLinks(graph);
  Layout layout = MakeLayout(graph, groups);
  return PlaceLabels(LinkLines(groups, layout));
}

// Works from the middle of each group, as the picture's lines do, so there is one arrival for each
// group and not for each portal. Groups whose landing cannot be read are left out.
std::vector<PortalArrival> PortalArrivals(const WorldGraph& graph) {
  std::vector<PortalArrival> arrivals;
  for (const LinkGroup& group : GroupLinks(graph)) {
    auto [row, col] = GroupCell(group);
    if (std::optional<std::pair<float, float>> landing = Landing(group, row, col)) {
      arrivals.push_back({group.from, group.to, group.option, landing->first, landing->second});
    }
  }
  return arrivals;
}

// Draws the maps first, then the lines, which may cross other maps, and the labels last. Groups
// and layout are worked out once and used for all three.
RgbImage WorldPicture(const WorldGraph& graph) {
  std::vector<LinkGroup> groups = GroupLinks(graph);
  Layout layout = MakeLayout(graph, groups);
  const auto& slots = layout.slots;
  // Both bounds are included: slots from -1 to 1 make three columns.
  RgbImage image((layout.maxX - layout.minX + 1) * SlotWidth,
                 (layout.maxY - layout.minY + 1) * SlotHeight, Background);
  auto origin = [&](const runtime::Text& name) { return layout.Origin(name); };
  for (const auto& entry : slots) {
    const runtime::Text& name = entry.first;
    auto [x, y] = origin(name);
    DrawText(image, x, y - NameHeight, name, NameColour);
    auto map = std::ranges::find_if(graph.maps, [&](const WorldMap& m) { return m.name == name; });
    // A slot may belong to a destination that is not among the graph's maps, and a map that failed
    // to load has no picture. Both get a filled panel with the reason in place of the map.
    if (map == graph.maps.end() || !map->picture) {
      FillRect(image, x, y, MapWidth, MapHeight, FailureColour);
      std::string failure = map == graph.maps.end() ? std::string("not loaded") : map->failure;
      // Breaks the message every 38 characters, which take 304 pixels at 8 each. A message of 80
      // characters gives lines of 38, 38 and 4.
      for (std::size_t line = 0; line * 38 < failure.size(); ++line) {
        DrawText(image, x + 8, y + 8 + static_cast<int>(line) * 10, failure.substr(line * 38, 38),
                 NameColour);
      }
      continue;
    }
    RgbImage picture = ToRgb(platform::ScreenImage(*map->picture));
    // Copies only the map's part of the screen; what the screen shows beyond the grid is left out.
    for (int py = 0; py < MapHeight; ++py) {
      for (int px = 0; px < MapWidth; ++px) {
        image.Set(x + px, y + py, picture.At(px, py));
      }
    }
  }
  // Lines first, then every label over them.
  for (const LinkLine& line : LinkLines(groups, layout)) {
    DrawLine(image, line.startX, line.startY, line.endX, line.endY, LinkColour);
    // A 5 x 5 square centred on the portal marks where the line starts, as the arrowhead marks
    // where it ends.
    FillRect(image, line.startX - 2, line.startY - 2, 5, 5, LinkColour);
    DrawArrowhead(image, line.startX, line.startY, line.endX, line.endY, LinkColour);
  }
  std::vector<std::tuple<int, int, std::string>> labels;
  for (const WorldLabel& label : PlaceLabels(LinkLines(groups, layout))) {
    labels.emplace_back(label.x, label.y, label.text);
  }
  for (const auto& [x, y, label] : labels) {
    DrawLabel(image, x, y, label, LabelColour, LabelBackground);
  }
  return image;
}

}  // namespace wander::tools

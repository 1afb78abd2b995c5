// The graph of a world: every map a walk from "grass" can reach, joined by its portals, and
// pictures and texts of it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pictures.hpp"
#include "platform/platform.hpp"
#include "runtime/text.hpp"

#include "tool_session.hpp"

namespace wander::tools {

// One portal record of a map's table, with its position as the scan reads it.
struct PortalLink {
  runtime::Text from;
  int record = 0;  // 0-based place in the map's table
  float row = 0;
  float col = 0;
  runtime::Text destination;  // empty: the same map again
  runtime::Text option;
};

struct WorldMap {
  runtime::Text name;
  std::optional<platform::VideoMemory> picture;  // the screen after LoadMap; none if it failed
  std::string failure;  // the game's report where loading the map or its portals failed
};

struct WorldGraph {
  std::vector<WorldMap> maps;  // in the order a breadth-first walk from grass finds them
  std::vector<PortalLink> links;
  std::string startFailure;  // the report when the start-up itself fails
};

// Walks the world from "grass" with the game's own LoadMap and LoadPortals, the clock at the
// given hour. Maps that fail to load are kept, with their failure and without a picture.
WorldGraph WalkWorld(const WorldLocation& location, int hour);

// One line per group of portals with the same map, destination and option.
std::string GraphText(const WorldGraph& graph);
// The same graph in Graphviz form.
std::string GraphDot(const WorldGraph& graph);
// A label of the world picture: its box (the text and a pixel of margin) and its text.
struct WorldLabel {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string text;
};

// The labels of the world picture, each beside its line and none over another.
std::vector<WorldLabel> WorldLabels(const WorldGraph& graph);

// Where a group of portals (one map, destination and option) puts the hero: the cell of the
// destination its arrow points at, as the game places the hero, brought onto the grid. A portal
// inside the grid is taken by a step up; one off an edge by the step off that edge.
struct PortalArrival {
  runtime::Text from;
  runtime::Text to;
  runtime::Text option;
  float row = 0;
  float col = 0;
};
std::vector<PortalArrival> PortalArrivals(const WorldGraph& graph);

// Every map side by side on a grid (maps joined through an edge next to each other where the
// grid allows), with each group of portals drawn as an arrow from the portal to where the hero
// lands, labelled with its option.
RgbImage WorldPicture(const WorldGraph& graph);

}  // namespace wander::tools

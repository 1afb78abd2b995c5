// The files that make an exported project one world in Tiled: the world file placing each map
// beside the maps its edge portals lead to, the project file and the portal's object type.
#include "tiled_world_file.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace wander::tools::tiled {

namespace {

using Slot = std::pair<int, int>;  // a map's place on the world's grid: column, row

// The step on the world's grid of a portal just off an edge of its map, or (0, 0) for one on
// the grid, which leaves through no edge.
Slot EdgeStep(const PortalEntry& portal) {
  if (portal.row == -1) {
    return {0, -1};
  }
  if (portal.row == world::MapRows) {
    return {0, 1};
  }
  if (portal.col == -1) {
    return {-1, 0};
  }
  if (portal.col == world::MapColumns) {
    return {1, 0};
  }
  return {0, 0};
}

// The free slot nearest to from, looked for ring by ring around it.
Slot NearestFree(const std::set<Slot>& taken, Slot from) {
  for (int ring = 1;; ++ring) {
    std::optional<Slot> best;
    int bestDistance = 0;
    for (int dy = -ring; dy <= ring; ++dy) {
      for (int dx = -ring; dx <= ring; ++dx) {
        Slot slot{from.first + dx, from.second + dy};
        int distance = std::abs(dx) + std::abs(dy);
        if (std::max(std::abs(dx), std::abs(dy)) != ring || taken.contains(slot) ||
            (best && distance >= bestDistance)) {
          continue;
        }
        best = slot;
        bestDistance = distance;
      }
    }
    if (best) {
      return *best;
    }
  }
}

}  // namespace

std::map<std::string, std::pair<int, int>> WorldSlots(const WorldEntries& world) {
  std::map<std::string, Slot> slots;
  std::set<Slot> taken;
  auto find = [&](const std::string& name) {
    return std::ranges::find(world.maps, name, &MapEntry::name);
  };
  auto place = [&](const std::string& name, Slot slot) {
    slots[name] = slot;
    taken.insert(slot);
  };
  // Breadth first from grass, where the game starts; maps no portal reaches follow in order.
  std::vector<std::string> queue;
  for (const std::string& start : {std::string("grass")}) {
    if (find(start) != world.maps.end()) {
      place(start, {0, 0});
      queue.push_back(start);
    }
  }
  for (const MapEntry& map : world.maps) {
    if (!slots.contains(map.name)) {
      queue.push_back(map.name);
    }
  }
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::string name = queue[next];  // a copy: the queue grows below
    if (!slots.contains(name)) {
      place(name, taken.empty() ? Slot{0, 0} : NearestFree(taken, {0, 0}));
    }
    auto map = find(name);
    for (const PortalEntry& portal : map->portals) {
      std::string to = LowerCase(portal.destination);
      if (slots.contains(to) || find(to) == world.maps.end()) {
        continue;
      }
      Slot from = slots[name];
      Slot step = EdgeStep(portal);
      Slot beside{from.first + step.first, from.second + step.second};
      bool edge = step != Slot{0, 0};
      place(to, edge && !taken.contains(beside) ? beside : NearestFree(taken, from));
      queue.push_back(to);
    }
  }
  return slots;
}

std::string WorldFileBytes(const WorldEntries& world) {
  constexpr int MapWidth = world::MapColumns * world::TileSize;
  constexpr int MapHeight = world::MapRows * world::TileSize;
  nlohmann::json maps = nlohmann::json::array();
  for (const auto& [name, slot] : WorldSlots(world)) {
    maps.push_back({{"fileName", MapsFolder + name + ".tmx"},
                    {"x", slot.first * MapWidth},
                    {"y", slot.second * MapHeight},
                    {"width", MapWidth},
                    {"height", MapHeight}});
  }
  nlohmann::json file = {{"maps", maps}, {"onlyShowAdjacentMaps", false}, {"type", "world"}};
  return file.dump(4) + "\n";
}

std::string ProjectFileBytes() {
  // The portal as a class usable by objects, for the Tiled versions that keep object types
  // among the property types; older ones read the object types file named here.
  nlohmann::json members = nlohmann::json::array();
  for (const char* name : {"destination", "option"}) {
    members.push_back({{"name", name}, {"type", "string"}, {"value", ""}});
  }
  nlohmann::json portal = {{"id", 1},
                           {"name", PortalType},
                           {"type", "class"},
                           {"useAs", {"object"}},
                           {"color", "#ffffff00"},
                           {"drawFill", true},
                           {"members", members}};
  nlohmann::json file = {{"automappingRulesFile", ""},
                         {"commands", nlohmann::json::array()},
                         {"extensionsPath", "extensions"},
                         {"folders", {"."}},
                         {"objectTypesFile", ObjectTypesFileName},
                         {"propertyTypes", {portal}}};
  return file.dump(4) + "\n";
}

std::string ObjectTypesBytes() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<objecttypes>\n"
         " <objecttype name=\"" +
         std::string(PortalType) +
         "\" color=\"#ffffff00\">\n"
         "  <property name=\"destination\" type=\"string\" default=\"\"/>\n"
         "  <property name=\"option\" type=\"string\" default=\"\"/>\n"
         " </objecttype>\n"
         "</objecttypes>\n";
}

}  // namespace wander::tools::tiled

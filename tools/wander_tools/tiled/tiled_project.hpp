// A world as a Tiled project folder and back: one map file per game map (maps/NAME.tmx), one
// tileset for the whole world (tiles.tsx, a picture per tile in tiles/NAME.png, in number
// order), the hero's pictures (sprites/NAME.png) and the palette (colors.pal) beside them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/result.hpp"
#include "tiled_world.hpp"
#include "tool_session.hpp"

namespace wander::tools::tiled {

constexpr const char* TilesetFileName = "tiles.tsx";
constexpr const char* MapsFolder = "maps/";
constexpr const char* WorldFileName = "wander.world";
constexpr const char* ProjectFileName = "wander.tiled-project";
constexpr const char* ObjectTypesFileName = "objecttypes.xml";
constexpr const char* PortalLayerName = "portals";
constexpr const char* PortalType = "portal";
// The tile property naming the tile a picture is drawn over in the sources, and the tileset's
// property of the same for a hero sprite, "over ashup"; the pictures themselves are whole.
constexpr const char* OverProperty = "over";
constexpr const char* SpriteOverPrefix = "over ";

// Writes the world into the project folder, which is made if missing; files of the same names
// are replaced, each written whole. over gives, by tile or sprite name, the tile its picture
// is drawn over (as world sources say it), written as a property.
Findings ExportTiled(const WorldLocation& location, const std::filesystem::path& project,
                     const std::map<std::string, std::string>& over = {});

// Adds the "over" of the project's tiles and sprites to the manifest of world sources just
// written from it, so that they stand over their ground again; the manifest is rewritten whole.
platform::Result<void> RestoreOver(const WorldEntries& world, const std::filesystem::path& sources);

// Reads a Tiled project (maps in either of Tiled's formats) and judges it as the game needs it.
// On success world holds the entries and pictures the picture file of each tile, in number
// order; nothing is written.
Findings ReadTiledProject(const std::filesystem::path& project, WorldEntries& world,
                          std::vector<std::filesystem::path>& pictures);

// Reads the project and builds the world from it as "wander-tools build" builds sources: every
// game file made, the world walked with the game's own rules (a portal landing on a blocking
// cell, a map no walk reaches are refused), and only then the game folder written whole, the
// tiles stamped in number order.
Findings ImportTiled(const std::filesystem::path& project, const WorldLocation& output);

}  // namespace wander::tools::tiled

// A world as a Tiled project folder and back: one map file per game map (maps/NAME.tmx), one
// tileset for the whole world (tiles.tsx, a picture per tile in tiles/NAME.png, in number
// order), the hero's pictures (sprites/NAME.png) and the palette (colors.pal) beside them.
#pragma once

#include <filesystem>

#include "tiled_world.hpp"

namespace wander::tools::tiled {

constexpr const char* TilesetFileName = "tiles.tsx";
constexpr const char* PortalLayerName = "portals";
constexpr const char* PortalType = "portal";

// Writes the world of the drive C folder (its gd/wander) into the project folder, which is made
// if missing; files of the same names are replaced, each written whole.
Findings ExportTiled(const std::filesystem::path& driveC, const std::filesystem::path& project);

// Reads a Tiled project (maps in either of Tiled's formats) and judges it as the game needs it.
// On success world holds the entries; nothing is written.
Findings ReadTiledProject(const std::filesystem::path& project, WorldEntries& world);

// Reads the project and writes the game folder gd/wander below driveC: the palette, the tiles
// with their times in number order, the sprites, "boundary.lst", the maps and "portal.dat".
Findings ImportTiled(const std::filesystem::path& project, const std::filesystem::path& driveC);

}  // namespace wander::tools::tiled

// The tile order a folder world keeps: the listing of its tile files that the game last saw, so
// that a copy which loses the files' times is told at once and can still be mended.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace wander::app {

// The file of the kept order in the game folder: one tile file name a line, oldest first, LF.
// A dot file, which the game never lists, since no DOS name begins with a dot.
inline constexpr const char* KeptTileOrderFile = ".wander-tiles";

using TileNames = std::vector<std::string>;

// The tile file names kept in gameFolder, oldest first; nullopt when none are kept there or the
// file cannot be read.
std::optional<TileNames> ReadKeptTileOrder(const std::filesystem::path& gameFolder);

// Keeps names as the tile order of gameFolder, written whole; the problem names the file.
platform::Result<void> WriteKeptTileOrder(const std::filesystem::path& gameFolder,
                                          const TileNames& names);

// The tiles of both lists that listing puts in another order among themselves than earlier
// does: the fewest whose removal leaves the others in the same order in both, in earlier's
// order. A tile in one list only is no move.
TileNames MovedTiles(const TileNames& earlier, const TileNames& listing);

// The look at the order a start takes. listing: the tile files as the game lists them now;
// lastTileList: the names of the world's tile.lst from its last start, asked for only when no
// order is kept. Returns the tiles that moved against the kept order (or that tile.lst); the kept
// order then stays as it was (or is made from that tile.lst), so that a restamp can still put
// them back. Otherwise the listing becomes the kept order, written only when it differs. A game
// folder the program cannot write, or one without tiles, is left alone and nothing is told.
TileNames KeepTileOrder(const std::filesystem::path& gameFolder, const TileNames& listing,
                        const std::function<std::optional<TileNames>()>& lastTileList);

// The first shown names, then "and N more": "A.GRH, B.GRH and 3 more".
std::string SomeNames(const TileNames& names, std::size_t shown);

}  // namespace wander::app

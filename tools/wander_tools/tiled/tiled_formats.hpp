// What the XML and JSON readers of Tiled's files share: reading a file whole, the tile data
// of a layer, and each format's map and tileset readers. Only those readers include it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tiled_files.hpp"

namespace wander::tools::tiled {

// The bytes of a file, or nullopt with error set (naming the file) when it cannot be read or is
// far larger than any map or tileset.
std::optional<std::string> ReadText(const std::filesystem::path& file, std::string& error);

// Tile data as Tiled encodes it ("csv", or "base64" with compression "", "zlib" or "gzip") into
// gids, at most about cells of them; the problem in words, empty when there is none.
std::string DecodeData(const std::string& encoding, const std::string& compression,
                       const std::string& text, std::size_t cells,
                       std::vector<std::uint32_t>& gids);

// A map or tileset file in Tiled's XML form (.tmx/.tsx).
std::optional<TiledMap> ReadXmlMap(const std::filesystem::path& file, std::string& error);
std::optional<TiledTileset> ReadXmlTileset(const std::filesystem::path& file, std::string& error);

// A map or tileset file in Tiled's JSON form (.tmj/.tsj/.json).
std::optional<TiledMap> ReadJsonMap(const std::filesystem::path& file, std::string& error);
std::optional<TiledTileset> ReadJsonTileset(const std::filesystem::path& file, std::string& error);

}  // namespace wander::tools::tiled

// What the XML and JSON readers of Tiled's files share: reading a file whole, the tile data
// of a layer, and each format's map and tileset readers. Only those readers include it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tiled_files.hpp"

namespace wander::tools::tiled {

// The bytes of a file, or nullopt with error set (naming the file) when it cannot be read, is
// no regular file or is far larger than any map or tileset.
std::optional<std::string> ReadText(const std::filesystem::path& file, std::string& error);

// Tile data as Tiled encodes it ("csv", or "base64" with compression "", "zlib" or "gzip") into
// gids, at most cells + 1 of them (one more tells data longer than its layer); the problem in
// words, empty when there is none.
std::string DecodeData(const std::string& encoding, const std::string& compression,
                       const std::string& text, std::size_t cells,
                       std::vector<std::uint32_t>& gids);

// The cells a layer declares, or a problem when they are more than a map of the game has (so
// that its data is never unpacked or stored).
std::string CheckLayerSize(int width, int height, std::size_t& cells);

// A map or tileset in Tiled's XML form (.tmx/.tsx), from the bytes of file.
std::optional<TiledMap> ParseXmlMap(std::string_view bytes, const std::filesystem::path& file,
                                    std::string& error);
std::optional<TiledTileset> ParseXmlTileset(std::string_view bytes,
                                            const std::filesystem::path& file, std::string& error);

// A map or tileset in Tiled's JSON form (.tmj/.tsj/.json), from the bytes of file.
std::optional<TiledMap> ParseJsonMap(std::string_view bytes, const std::filesystem::path& file,
                                     std::string& error);
std::optional<TiledTileset> ParseJsonTileset(std::string_view bytes,
                                             const std::filesystem::path& file, std::string& error);

}  // namespace wander::tools::tiled

// Tiled's files read from either of its formats: the file read whole, the tile data decoded,
// and the reader of the file's format chosen by its extension.
#include "tiled_files.hpp"

#include <zlib.h>

#include <sstream>

#include "app/common/bounded_read.hpp"
#include "tiled_formats.hpp"
#include "world/game.hpp"

namespace wander::tools::tiled {

namespace fs = std::filesystem;

namespace {

bool IsXml(const fs::path& file) {
  std::string extension = file.extension().string();
  return extension == ".tmx" || extension == ".tsx" || extension == ".xml";
}

// At most limit bytes come out; the rest of the text is checked no further.
std::optional<std::string> DecodeBase64(std::string_view text, std::size_t limit) {
  std::string bytes;
  // bits counts the low bits of value not yet written out. Value is never cleared: old bits shift
  // out of the top and the mask hides the rest. For "TW" the digits are 19 and 22, twelve bits, of
  // which the upper eight give 0x4D and four wait for the next digit.
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= 'A' && c <= 'Z') {
      digit = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      digit = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0' + 52;
    } else if (c == '+') {
      digit = 62;
    } else if (c == '/') {
      // Padding and line breaks carry no bits, so they are skipped wherever they stand; fewer than
      // eight bits left over at the end are dropped.
      digit = 63;
    } else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      continue;
    } else {
      return std::nullopt;
    }
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
      // The check follows the push, so a longer text stops with limit + 1 bytes, which lets the
      // caller see that there was more.
      if (bytes.size() > limit) {
        break;
      }
    }
  }
  return bytes;
}

// zlib or gzip data, told apart by their headers; at most limit bytes come out.
std::optional<std::string> Inflate(const std::string& packed, std::size_t limit) {
  z_stream stream{};
  // 15 is zlib's largest window; adding 32 makes it detect a zlib or gzip header by itself.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) {
    return std::nullopt;
  }
  // The spare byte tells output of exactly limit bytes from output that runs past it.
  std::string out(limit + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&stream, Z_FINISH);
  std::size_t produced = out.size() - stream.avail_out;
  // The stream's memory is released before the result is judged, so both ways out have freed it.
  inflateEnd(&stream);
  // Z_STREAM_END comes only when the stream is complete and its checksum agrees; truncated data,
  // or data too big for the buffer, ends with another code.
  if (result != Z_STREAM_END || produced > limit) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

}  // namespace

std::optional<std::string> ReadText(const fs::path& file, std::string& error) {
  // The result has two layers: the outer one fails with a reason, the inner one is empty when
  // there is no such file.
  auto read = app::ReadBoundedFile(file, MaxTiledFileBytes, "the file");
  if (!read) {
    error = file.string() + ": cannot be read: " + read.error();
    return std::nullopt;
  }
  if (!*read) {
    error = file.string() + ": cannot be read: no such file";
    return std::nullopt;
  }
  return std::move(**read);
}

std::string CheckLayerSize(int width, int height, std::size_t& cells) {
  cells = 0;
  // The product is taken in long long because 100000 x 100000 would overflow an int. Only the area
  // is bounded, so 30 x 8 passes here, and a zero side gives 0 cells.
  if (width < 0 || height < 0 ||
      static_cast<long long>(width) * height > static_cast<long long>(world::MapCellCount)) {
    return "the layer is " + std::to_string(width) + " x " + std::to_string(height) +
           " cells; a map has 20 x 12 = 240";
  }
  cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return {};
}

std::string DecodeData(const std::string& encoding, const std::string& compression,
                       const std::string& text, std::size_t cells,
                       std::vector<std::uint32_t>& gids) {
  // The gids are appended and their total is compared with cells, so the vector must come in
  // empty.
  if (encoding == "csv") {
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) {
      std::size_t first = field.find_first_not_of(" \t\r\n");
      // A blank field, such as the one after a trailing comma, is no tile and no error.
      if (first == std::string::npos) {
        continue;
      }
      try {
        std::size_t used = 0;
        unsigned long value = std::stoul(field.substr(first), &used);
        // Where unsigned long has 64 bits a larger number still parses, so it is refused before
        // the cast could cut it down.
        if (value > 0xFFFFFFFFul) {
          return "a tile id is larger than Tiled writes";
        }
        gids.push_back(static_cast<std::uint32_t>(value));
      } catch (const std::exception&) {
        return "the CSV data holds \"" + field.substr(first, 20) + "\", which is no tile id";
      }
      if (gids.size() > cells) {
        break;
      }
    }
    return {};
  }
  if (encoding != "base64") {
    return "the data's encoding \"" + encoding + "\" is not one Tiled writes";
  }
  // Packed data may be a little longer than what it unpacks to (headers, stored blocks).
  auto bytes = DecodeBase64(text, cells * 4 + (compression.empty() ? 4 : 1024));
  if (!bytes) {
    return "the base64 data holds characters that are not base64";
  }
  if (compression == "zlib" || compression == "gzip") {
    // The limit is exact here: 240 cells allow 960 bytes, and anything longer counts as data that
    // cannot be unpacked.
    bytes = Inflate(*bytes, cells * 4);
    if (!bytes) {
      return "the " + compression + " data cannot be unpacked";
    }
  } else if (!compression.empty()) {
    return "the data's compression \"" + compression +
           "\" is not supported: save the map with CSV, base64 or zlib or gzip";
  }
  // An incomplete group of four bytes at the end is ignored. Data that is too short is no problem
  // here; the caller sees it from the number of gids.
  for (std::size_t at = 0; at + 3 < bytes->size() && gids.size() <= cells; at += 4) {
    auto byte = [&](std::size_t k) {
      // Going through unsigned char keeps a byte such as 0xFF from being sign-extended over the
      // higher bytes where char is signed.
      return static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[at + k]));
    };
    // The lowest byte comes first: 05 00 00 80 becomes 0x80000005, id 5 with the top flag set.
    gids.push_back(byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
  }
  return {};
}

// The readers of the two formats say a problem in a reason of their own; here, at the boundary,
// it becomes the Result every reader of the host gives.
platform::Result<TiledMap> ParseTiledMap(std::string_view bytes, bool xml, const fs::path& file) {
  std::string error;
  auto map = xml ? ParseXmlMap(bytes, file, error) : ParseJsonMap(bytes, file, error);
  if (!map) {
    return platform::Problem{error};
  }
  return std::move(*map);
}

platform::Result<TiledTileset> ParseTiledTileset(std::string_view bytes, bool xml,
                                                 const fs::path& file) {
  std::string error;
  auto tileset = xml ? ParseXmlTileset(bytes, file, error) : ParseJsonTileset(bytes, file, error);
  if (!tileset) {
    return platform::Problem{error};
  }
  return std::move(*tileset);
}

platform::Result<TiledMap> ReadTiledMap(const fs::path& file) {
  std::string error;
  auto text = ReadText(file, error);
  if (!text) {
    return platform::Problem{error};
  }
  return ParseTiledMap(*text, IsXml(file), file);
}

platform::Result<TiledTileset> ReadTiledTileset(const fs::path& file) {
  std::string error;
  auto text = ReadText(file, error);
  if (!text) {
    return platform::Problem{error};
  }
  return ParseTiledTileset(*text, IsXml(file), file);
}

}  // namespace wander::tools::tiled

// Indexed PNG pictures in stored deflate blocks: the PNG bytes of the web build.
#include "platform/png/png_encoder_web.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace wander::platform::web {

namespace {

constexpr std::size_t MaxStoredBlock = 65535;

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char byte : bytes) {
    crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::string_view bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (char byte : bytes) {
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  PutBigEndian(out, Crc32(typed));
}

// A zlib stream of stored blocks: no compression, the bytes as they are.
std::string StoredZlib(std::string_view data) {
  std::string out = "\x78\x01";
  do {
    std::size_t count = std::min(data.size(), MaxStoredBlock);
    bool last = count == data.size();
    out += static_cast<char>(last ? 1 : 0);
    auto length = static_cast<std::uint16_t>(count);
    auto inverse = static_cast<std::uint16_t>(~length);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(inverse & 0xFF);
    out += static_cast<char>(inverse >> 8);
    out += data.substr(0, count);
    data.remove_prefix(count);
  } while (!data.empty());
  return out;
}

}  // namespace

std::string EncodePng(const IndexedImage& image) {
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header += std::string_view("\x08\x03\x00\x00\x00", 5);  // depth 8, palette, no interlace

  std::string palette(image.paletteRgb.begin(), image.paletteRgb.end());

  // Every row with filter type 0, none.
  std::string rows;
  auto width = static_cast<std::size_t>(image.width);
  rows.reserve((width + 1) * static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows += '\0';
    rows.append(reinterpret_cast<const char*>(image.pixels.data()) + y * width, width);
  }
  std::string data = StoredZlib(rows);
  PutBigEndian(data, Adler32(rows));

  std::string png = "\x89PNG\r\n\x1A\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", data);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace wander::platform::web

namespace wander::platform {

// The web build has no PNG library: the picture's bytes come from the encoder above, and reading
// pictures back is for the tests and tools of the native build.
Result<std::string> EncodeIndexedPng(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height ||
      image.paletteRgb.size() != 256 * 3) {
    return Problem{"the picture is not a whole indexed picture with a 256-colour palette"};
  }
  return web::EncodePng(image);
}

Result<IndexedImage> ReadIndexedPng(const std::filesystem::path& file) {
  return Problem{"cannot read " + file.string() + ": this build reads no PNG pictures"};
}

}  // namespace wander::platform

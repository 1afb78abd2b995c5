// The bytes of a ".grh" graphic file.
#include "graphics/graphic_format.hpp"

#include "graphics/screen.hpp"

namespace wander::graphics {

namespace {

void AppendWord(std::string& bytes, int value) {
  auto bits = static_cast<std::uint16_t>(value);
  bytes.push_back(static_cast<char>(bits & 0xFF));
  bytes.push_back(static_cast<char>(bits >> 8));
}

}  // namespace

std::size_t ReadPayloadLength(std::span<const std::uint8_t> header) {
  return header[PayloadLengthOffset] |
         (static_cast<std::size_t>(header[PayloadLengthOffset + 1]) << 8);
}

std::string EncodeGraphicFile(int widthBits, int height, std::string_view pixels,
                              std::optional<int> payloadLength) {
  std::string bytes;
  bytes.reserve(MemoryImageHeaderSize + ImageBlockHeaderSize + pixels.size());
  bytes.push_back(static_cast<char>(MemoryImageType));
  AppendWord(bytes, 0);  // The segment the image was saved from: not used.
  AppendWord(bytes, 0);  // The offset it was saved from: not used.
  AppendWord(bytes, payloadLength.value_or(static_cast<int>(ImageBlockHeaderSize + pixels.size())));
  AppendWord(bytes, widthBits);
  AppendWord(bytes, height);
  bytes.append(pixels);
  return bytes;
}

}  // namespace wander::graphics

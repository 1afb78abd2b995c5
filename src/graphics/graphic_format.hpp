// The bytes of a ".grh" graphic file: the 7-byte memory-image header, then an ImageBlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wander::graphics {

// The memory-image header: type byte, segment and offset it was saved from, payload length.
constexpr std::size_t MemoryImageHeaderSize = 7;
constexpr std::size_t PayloadLengthOffset = 5;
constexpr std::uint8_t MemoryImageType = 0xFD;

// The payload length word of a header; header holds at least MemoryImageHeaderSize bytes.
std::size_t ReadPayloadLength(std::span<const std::uint8_t> header);

// The bytes of a graphic file as this game's files are made: type byte FDh, segment and offset
// 0, the payload length, then the payload: widthBits (8 x width in pixels) and height as
// little-endian words and the pixel bytes row by row. The payload length is 4 + pixels.size();
// a payloadLength given (taken modulo 65,536) is written instead, the bytes kept as given.
std::string EncodeGraphicFile(int widthBits, int height, std::string_view pixels,
                              std::optional<int> payloadLength = std::nullopt);

}  // namespace wander::graphics

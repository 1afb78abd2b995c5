// Builds the bytes of a ".grh" memory-image file inline, for tests that need picture files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wander::testing {

// The bytes of a graphic file: the 7-byte header (type byte FDh, two unused words, the payload
// length), then the payload: widthBits and height as 16-bit little-endian words and the pixel
// bytes. The payload length is 4 + pixels.size() unless payloadLengthOverride is 0 or more, in
// which case that value (taken modulo 65,536) is written instead and the bytes stay as given.
inline std::string GrhBytes(int widthBits, int height, std::string_view pixels,
                            int payloadLengthOverride = -1) {
  auto word = [](std::string& out, int value) {
    auto bits = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(bits & 0xFF));
    out.push_back(static_cast<char>(bits >> 8));
  };
  int payloadLength =
      payloadLengthOverride >= 0 ? payloadLengthOverride : 4 + static_cast<int>(pixels.size());
  std::string bytes;
  bytes.push_back(static_cast<char>(0xFD));
  word(bytes, 0xA000);  // The segment it was saved from: not used.
  word(bytes, 0x0000);  // The offset it was saved from: not used.
  word(bytes, payloadLength);
  word(bytes, widthBits);
  word(bytes, height);
  bytes.append(pixels);
  return bytes;
}

}  // namespace wander::testing

// Fuzzes DrawGraphic on any graphic file bytes at any position: a draw changes exactly the
// picture's rectangle, with the file's pixels, or fails and changes nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/graphic_file.hpp"
#include "graphics/screen.hpp"
#include "runtime/errors.hpp"
#include "support/fuzz_machine.hpp"

namespace {

using wander::runtime::ErrorNumber;
using wander::runtime::Single;

// One mode byte, then four bytes each for x and y; whatever follows is the graphic file, which is
// empty when the input is exactly 9 bytes.
constexpr std::size_t PositionBytes = 9;
constexpr std::uint8_t Untouched = 0x5A;

// Reads little-endian. The top byte is widened to unsigned first, because a promoted int would
// overflow when a byte of 0x80 or more is shifted by 24.
std::uint32_t Word32(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A position: any single-precision bit pattern, or a whole or quarter pixel near the screen.
Single Position(std::uint8_t mode, const std::uint8_t* bytes) {
  std::uint32_t bits = Word32(bytes);
  // Bit 0 passes the raw bits through, so NaN, infinities and huge values reach the draw too.
  if ((mode & 1) != 0) {
    Single any = 0;
    std::memcpy(&any, &bits, sizeof any);
    return any;
  }
  // The remainder keeps the sign, giving -399 to 399. With bit 1 set it is quartered: 1217 leaves
  // 17, which becomes 4.25.
  auto near = static_cast<std::int16_t>(bits & 0xFFFF) % 400;
  return (mode & 2) != 0 ? static_cast<Single>(near) / 4 : static_cast<Single>(near);
}

// Reads a signed little-endian word; offset + 1 must lie inside the string.
int Word16(const std::string& file, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(file[offset]) |
                                   (static_cast<std::uint8_t>(file[offset + 1]) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < PositionBytes) {
    return 0;
  }
  const Single x = Position(data[0], data + 1);
  // y takes its mode from bits 2 and 3, so the two coordinates choose their forms independently.
  const Single y = Position(static_cast<std::uint8_t>(data[0] >> 2), data + 5);
  const std::string file(reinterpret_cast<const char*>(data) + PositionBytes, size - PositionBytes);

  wander::fuzzing::FuzzMachine fuzz;
  fuzz.drive.AddFile({"TILES", "T.GRH"}, file);
  wander::graphics::Screen screen;
  screen.SetGraphicsMode(fuzz.machine);
  auto& frame = screen.Memory().frameBuffer;
  // Filled after the mode set and before the draw, so any pixel that differs later was written by
  // the draw.
  frame.fill(Untouched);

  wander::runtime::Text name = "tiles\\t";
  try {
    wander::graphics::DrawGraphic(fuzz.machine, screen, x, y, name);
  } catch (const wander::runtime::RuntimeError& error) {
    if (error.Number() != ErrorNumber::BadFileMode &&
        error.Number() != ErrorNumber::IllegalFunctionCall) {
      wander::fuzzing::Fault("DrawGraphic failed with a number it cannot give");
    }
    for (std::uint8_t pixel : frame) {
      if (pixel != Untouched) {
        wander::fuzzing::Fault("a failed draw changed the screen");
      }
    }
    return 0;
  }
  if (name != "tiles\\t.grh") {
    wander::fuzzing::Fault("the name did not get its extension");
  }

  // The draw succeeded, so the file holds its header and payload; the picture is the payload
  // at the start of a zero-filled buffer.
  const std::size_t payloadLength =
      static_cast<std::uint8_t>(file[5]) | (static_cast<std::uint8_t>(file[6]) << 8);
  // Pixels the payload does not reach are expected as 0.
  std::string buffer(wander::graphics::PictureBufferSize, '\0');
  buffer.replace(0, payloadLength, file, 7, payloadLength);
  // The first word counts bits, and a pixel takes 8: 128 means 16 columns. A zero or negative size
  // matches no pixel below, so the whole screen must then be untouched.
  const int width = Word16(buffer, 0) / 8;
  const int height = Word16(buffer, 2);
  // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  const auto left = static_cast<int>(std::nearbyint(x));
  const auto top = static_cast<int>(std::nearbyint(y));
  for (int row = 0; row < wander::graphics::ScreenHeight; ++row) {
    for (int col = 0; col < wander::graphics::ScreenWidth; ++col) {
      std::uint8_t expected = Untouched;
      if (row >= top && row < top + height && col >= left && col < left + width) {
        // Pixels are stored row by row after the two size words: at width 16, the pixel one row
        // down and two columns in has offset 18 and is buffer[22].
        std::size_t offset = static_cast<std::size_t>((row - top) * width + (col - left));
        expected = static_cast<std::uint8_t>(buffer[4 + offset]);
      }
      if (frame[static_cast<std::size_t>(row * wander::graphics::ScreenWidth + col)] != expected) {
        wander::fuzzing::Fault("the screen does not show the picture where it was drawn");
      }
    }
  }
  return 0;
}

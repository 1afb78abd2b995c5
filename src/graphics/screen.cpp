// The screen and palette model: the mode set, palette attributes, putting pictures, the DAC port.
#include "graphics/screen.hpp"

#include <cstring>
#include <optional>

#include "graphics/default_palette.hpp"
#include "runtime/errors.hpp"
#include "runtime/numbers.hpp"

namespace wander::graphics {

namespace {

using runtime::ErrorNumber;
using runtime::Operation;

constexpr int ComponentsPerRegister = 3;
constexpr int RegisterCount = 256;
// Bits 6-7 of each component byte and the whole top byte: a colour has none of them set.
constexpr std::uint32_t ColourSpareBits = 0xFFC0C0C0u;

// A picture position rounded as every number of the game is rounded to an integer, halves to
// even; nothing when the result would lie outside the signed 16-bit range positions are carried
// in, where a picture can never fit.
std::optional<int> RoundPosition(runtime::Single position) {
  double value = position;
  if (!(value >= -32768.5 && value < 32767.5)) {
    return std::nullopt;
  }
  return runtime::RoundToInteger(value);
}

[[noreturn]] void FailPutImage() {
  runtime::RaiseError(ErrorNumber::IllegalFunctionCall, Operation::PutImage);
}

std::int16_t SignedWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
  auto bits = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

}  // namespace

ImageBlockSize ReadImageBlockSize(std::span<const std::uint8_t> block) {
  // Integer division truncates: the 1 to 7 bits of a part pixel are ignored.
  return {SignedWord(block, 0) / 8, SignedWord(block, 2)};
}

void Screen::SetGraphicsMode(runtime::Machine& machine) {
  runtime::RoutineScope scope(runtime::Routine::SetGraphicsMode);
  if (!machine.platform.EnterGraphicsMode(memory_)) {
    runtime::RaiseError(ErrorNumber::IllegalFunctionCall, Operation::SetGraphicsMode);
  }
  memory_.frameBuffer.fill(0);
  memory_.dacRegisters = DefaultPalette;
  // The palette goes in as one block of all 256 registers from register 0, which leaves the
  // write index wrapped round to 0 with the counter at red.
  writeIndex_ = 0;
  component_ = 0;
  graphicsMode_ = true;
}

void Screen::SetPaletteAttribute(std::int16_t attribute, PaletteColour colour) {
  if (colour == -1) {
    return;
  }
  if ((static_cast<std::uint32_t>(colour) & ColourSpareBits) != 0) {
    runtime::RaiseError(ErrorNumber::IllegalFunctionCall, Operation::SetPaletteAttribute);
  }
  int reg = static_cast<std::uint16_t>(attribute) & 0xFF;
  auto bits = static_cast<std::uint32_t>(colour);
  std::uint8_t* entry =
      &memory_.dacRegisters[static_cast<std::size_t>(reg * ComponentsPerRegister)];
  entry[0] = static_cast<std::uint8_t>(bits & 0x3F);
  entry[1] = static_cast<std::uint8_t>((bits >> 8) & 0x3F);
  entry[2] = static_cast<std::uint8_t>((bits >> 16) & 0x3F);
  // The colour reaches the DAC through its ports: the index set to the register, three data
  // writes, so the write index is left on the next register with the counter at red.
  writeIndex_ = (reg + 1) % RegisterCount;
  component_ = 0;
}

void Screen::PutImage(runtime::Single x, runtime::Single y, std::span<const std::uint8_t> image) {
  if (!graphicsMode_ || image.size() < ImageBlockHeaderSize) {
    FailPutImage();
  }
  std::optional<int> left = RoundPosition(x);
  std::optional<int> top = RoundPosition(y);
  if (!left || !top) {
    FailPutImage();
  }
  auto [width, height] = ReadImageBlockSize(image);
  if (width <= 0 || height <= 0) {
    FailPutImage();
  }
  if (*left < 0 || *top < 0 || *left + width > ScreenWidth || *top + height > ScreenHeight) {
    FailPutImage();
  }
  auto pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (image.size() - ImageBlockHeaderSize < pixelCount) {
    FailPutImage();
  }
  const std::uint8_t* source = image.data() + ImageBlockHeaderSize;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* target =
        &memory_.frameBuffer[static_cast<std::size_t>((*top + row) * ScreenWidth + *left)];
    std::memcpy(target, source, static_cast<std::size_t>(width));
    source += width;
  }
}

void Screen::WriteDacData(std::uint8_t value) {
  auto slot = static_cast<std::size_t>(writeIndex_ * ComponentsPerRegister + component_);
  memory_.dacRegisters[slot] = static_cast<std::uint8_t>(value & 0x3F);
  ++component_;
  if (component_ < ComponentsPerRegister) {
    return;
  }
  component_ = 0;
  writeIndex_ = (writeIndex_ + 1) % RegisterCount;
}

}  // namespace wander::graphics

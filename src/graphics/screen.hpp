// The screen and palette model of the 320 x 200, 256-colour mode, independent of any host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.hpp"
#include "runtime/machine.hpp"
#include "runtime/numbers.hpp"

namespace wander::graphics {

// A colour as red + 256 x green + 65536 x blue, components 0..63; -1 leaves a colour unchanged.
using PaletteColour = std::int32_t;

constexpr int ScreenWidth = platform::ScreenWidth;
constexpr int ScreenHeight = platform::ScreenHeight;

// The two words of an ImageBlock before its pixels: widthBits and height.
constexpr std::size_t ImageBlockHeaderSize = 4;

// The size of an ImageBlock in pixels: width is widthBits / 8 (signed, truncated towards zero),
// height the height word; either may be zero or negative in a malformed block.
struct ImageBlockSize {
  int width = 0;
  int height = 0;
};

// Reads the size from the first ImageBlockHeaderSize bytes of block, which must hold them.
ImageBlockSize ReadImageBlockSize(std::span<const std::uint8_t> block);

// The display memory (FrameBuffer and DacRegisters) with the DAC's write index and component
// counter, and the operations the game uses on them.
class Screen {
 public:
  // Switches the display to graphics mode: the frame buffer cleared to attribute 0, the standard
  // default palette loaded, the write index at 0 and the counter at red. Fails with "Illegal
  // function call" when the host has no such display.
  void SetGraphicsMode(runtime::Machine& machine);

  // Sets the register named by the attribute's low 8 bits; colour -1 does nothing, a component
  // above 63 or a non-zero top byte fails with "Illegal function call". The DAC's write index is
  // left on the following register (255 wraps to 0) with the counter at red.
  void SetPaletteAttribute(std::int16_t attribute, PaletteColour colour);

  // Copies an ImageBlock (widthBits, height, pixels) with its top-left pixel at (x, y), rounded
  // half to even; the picture must lie wholly on the screen, or "Illegal function call" and
  // nothing drawn. w is widthBits / 8, truncated. image must hold the 4 header bytes and w x h
  // pixel bytes, and the graphics mode must be on; otherwise "Illegal function call" too.
  void PutImage(runtime::Single x, runtime::Single y, std::span<const std::uint8_t> image);

  // One byte to the DAC data port: low 6 bits into the component the counter names of the
  // register the write index names; after blue the counter returns to red and the index moves
  // on, from 255 to 0.
  void WriteDacData(std::uint8_t value);

  bool InGraphicsMode() const { return graphicsMode_; }
  const platform::VideoMemory& Memory() const { return memory_; }
  platform::VideoMemory& Memory() { return memory_; }
  int DacWriteIndex() const { return writeIndex_; }
  int DacComponent() const { return component_; }  // 0 red, 1 green, 2 blue

 private:
  platform::VideoMemory memory_;
  bool graphicsMode_ = false;
  int writeIndex_ = 0;
  int component_ = 0;
};

}  // namespace wander::graphics

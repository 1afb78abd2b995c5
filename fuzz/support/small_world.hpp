// A small game on drive C in memory for the world fuzz targets: a catalogue of tiles of several
// kinds, a few maps, and the screen in graphics mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/graphic_format.hpp"
#include "graphics/screen.hpp"
#include "runtime/errors.hpp"
#include "session/game_instance.hpp"
#include "support/fuzz_machine.hpp"
#include "world/game.hpp"

namespace wander::fuzzing {

// The bytes of a graphic file with the payload length given.
inline std::string GraphicBytes(int widthBits, int height, std::string_view pixels,
                                int payloadLength) {
  return graphics::EncodeGraphicFile(widthBits, height, pixels, payloadLength);
}

// Every map of the small world: a line of tile 1 for each cell.
inline std::string PlainMap() {
  std::string map;
  for (int cell = 0; cell < world::MapCellCount; ++cell) {
    map += "1\r\n";
  }
  return map;
}

class SmallWorld {
 public:
  SmallWorld() {
    platform::MemoryDrive& drive = drive_;
    std::string tile(256, '\x07');
    drive.AddFile({"TILES", "GRASS.GRH"}, GraphicBytes(128, 16, tile, 260));
    drive.AddFile({"TILES", "BIG.GRH"},
                  GraphicBytes(320 * 8, 100, std::string(32000, '\x08'), 32004));
    drive.AddFile({"TILES", "SHORT.GRH"}, GraphicBytes(128, 16, "\x09\x09", 6));
    drive.AddFile({"TILES", "ODD.BMP"}, GraphicBytes(8 * 5, 3, std::string(15, '\x0A'), 19));
    for (const char* map : {"GRASS.MAP", "A.MAP", "B.MAP", "C.TXT"}) {
      drive.AddFile({"MAPS", map}, PlainMap());
    }
    drive.AddFolder({"EMPTY"});
    // Tile 1 draws; the others are a picture too big for many cells, a short payload, a file
    // with its own extension, missing files, a name that breaks the rules, and a folder.
    const char* names[] = {"grass.grh", "big.grh", "short.grh", "odd.bmp", "gone.grh",
                           "gone",      "a+b",     "..\\empty", ""};
    int number = 1;
    for (const char* name : names) {
      *Game().state.tileNames.At(number) = name;
      ++number;
    }
    Game().state.tileCount = static_cast<runtime::Single>(number - 1);
    *Game().state.tileBlocking.At(2) = 1;
    instance_.Screen().SetGraphicsMode(instance_.Machine());
  }

  world::GameContext& Game() { return instance_.Game(); }
  platform::MemoryDrive& Drive() { return drive_; }

 private:
  platform::MemoryDrive drive_;
  platform::DiscardedOutput output_;
  platform::HeadlessPlatform platform_{drive_, output_};
  session::GameInstance instance_{platform_};
};

// Whether a failure is one that loading and drawing maps can give.
inline bool IsMapFailure(runtime::ErrorNumber number) {
  using runtime::ErrorNumber;
  switch (number) {
    case ErrorNumber::InputPastEndOfFile:
    case ErrorNumber::Overflow:
    case ErrorNumber::TypeMismatch:
    case ErrorNumber::IllegalFunctionCall:
    case ErrorNumber::BadFileName:
    case ErrorNumber::FileNotFound:
    case ErrorNumber::PathNotFound:
    case ErrorNumber::BadFileMode:
      return true;
    default:
      return false;
  }
}

}  // namespace wander::fuzzing

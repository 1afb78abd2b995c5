// Tests of graphic files: the names DrawGraphic opens, loading payloads, and what reaches the
// screen.
#include "graphics/graphic_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/expect_error.hpp"
#include "support/grh_bytes.hpp"
#include "support/test_hosts.hpp"

namespace wander::graphics {
namespace {

using testing::ErrorNumberOf;
using testing::GrhBytes;
using testing::MemoryMachine;

constexpr int IllegalFunctionCall = 5;
constexpr int BadFileMode = 54;
constexpr std::uint8_t Background = 9;

// A 2 x 2 picture: 1 2 on its top row, 3 4 below.
const std::string Small = GrhBytes(16, 2, "\x01\x02\x03\x04");

class GraphicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.SetGraphicsMode(run.machine);
    screen.Memory().frameBuffer.fill(Background);
  }

  std::uint8_t Pixel(int x, int y) const {
    return screen.Memory().frameBuffer[y * ScreenWidth + x];
  }

  std::size_t ChangedPixels() const {
    const auto& frame = screen.Memory().frameBuffer;
    return frame.size() -
           static_cast<std::size_t>(std::count(frame.begin(), frame.end(), Background));
  }

  std::optional<int> Draw(float x, float y, std::string name) {
    return ErrorNumberOf([&] { DrawGraphic(run.machine, screen, x, y, name); });
  }

  MemoryMachine run;
  Screen screen;
};

TEST_F(GraphicFileTest, ANameWithoutADotGetsTheGraphicExtensionInTheCallersVariable) {
  // Given a game folder one level below the root, with these files in it and around it,
  run.machine.drive.SetCurrentFolder(runtime::DosPath{'C', {"GAME"}});
  run.drive.AddFileAt("GAME\\TILES\\GRASS.GRH", Small);
  run.drive.AddFileAt("GAME\\TILES\\GRASS.BMP", Small);
  run.drive.AddFileAt("TILES\\GRASS", Small);
  struct Case {
    std::string name;
    std::string nameAfter;
    std::optional<int> error;
  };
  const Case cases[] = {
      {"tiles\\grass", "tiles\\grass.grh", std::nullopt},
      {"tiles\\grass.grh", "tiles\\grass.grh", std::nullopt},
      {"TILES/GRASS", "TILES/GRASS.grh", std::nullopt},
      {"tiles\\grass.bmp", "tiles\\grass.bmp", std::nullopt},
      // A dot in a folder part counts: the name stays as it is and reaches a file with no
      // extension at all.
      {"..\\tiles\\grass", "..\\tiles\\grass", std::nullopt},
      {"", ".grh", 64},
      {"tiles\\", "tiles\\.grh", 64},
      {"tiles\\stone", "tiles\\stone.grh", 53},
      {"nowhere\\grass", "nowhere\\grass.grh", 76},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    std::optional<int> error = ErrorNumberOf([&] { DrawGraphic(run.machine, screen, 0, 0, name); });
    EXPECT_EQ(error, c.error) << "name " << c.name;
    EXPECT_EQ(name, c.nameAfter) << "name " << c.name;
  }
}

TEST_F(GraphicFileTest, APictureIsPutWithItsTopLeftPixelAtThePosition) {
  // A 16 x 16 tile whose pixel (column c, row r) is (16 r + c) mod 200 + 10, never the background;
  // its header words other than the payload length hold values nothing may depend on.
  std::string pixels;
  for (int i = 0; i < 256; ++i) {
    pixels.push_back(static_cast<char>(i % 200 + 10));
  }
  std::string file = GrhBytes(128, 16, pixels);
  file[0] = '\x00';
  file[1] = file[2] = file[3] = file[4] = '\xFF';
  run.drive.AddFileAt("TILE.GRH", file);

  ASSERT_EQ(Draw(304, 176, "tile"), std::nullopt);

  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      ASSERT_EQ(Pixel(304 + c, 176 + r), static_cast<std::uint8_t>((16 * r + c) % 200 + 10));
    }
  }
  EXPECT_EQ(ChangedPixels(), 256u);
  EXPECT_EQ(Draw(320, 0, "tile"), IllegalFunctionCall);
  EXPECT_EQ(ChangedPixels(), 256u);
}

TEST_F(GraphicFileTest, PayloadsAreLoadedByTheirLengthIntoAZeroedBuffer) {
  const std::string fullRows(60160, '\x07');  // 320 x 188 pixels, the largest full-width picture
  struct Case {
    const char* what;
    std::string file;
    std::optional<int> error;
    std::string topLeft;  // the top-left 2 x 2 pixels after the draw, row by row
  };
  const Case cases[] = {
      {"a whole picture", Small, std::nullopt, "\x01\x02\x03\x04"},
      {"bytes after the payload", Small + std::string(70000, '\x55'), std::nullopt,
       "\x01\x02\x03\x04"},
      {"a short payload", GrhBytes(16, 2, "\x01\x02\x03"), std::nullopt,
       std::string("\x01\x02\x03\x00", 4)},
      {"a payload of the header alone", GrhBytes(16, 2, ""), std::nullopt, std::string(4, '\x00')},
      {"a payload length that covers one pixel", GrhBytes(16, 2, "\x01\x02\x03\x04", 5),
       std::nullopt, std::string("\x01\x00\x00\x00", 4)},
      {"a payload length of 0", GrhBytes(16, 2, "\x01\x02\x03\x04", 0), IllegalFunctionCall, ""},
      {"an empty file", "", BadFileMode, ""},
      {"a header cut short", Small.substr(0, 6), BadFileMode, ""},
      {"a payload cut short", Small.substr(0, 10), BadFileMode, ""},
      {"the largest picture the buffer holds",
       GrhBytes(2560, 188, fullRows, 60396) + std::string(232, '\x00'), std::nullopt,
       "\x07\x07\x07\x07"},
      // A payload longer than the buffer is refused before any of it is read.
      {"a payload one byte over the buffer",
       GrhBytes(2560, 188, fullRows, 60397) + std::string(233, '\x00'), BadFileMode, ""},
      {"a payload of 65,535 bytes", GrhBytes(2560, 200, std::string(65531, '\x07')), BadFileMode,
       ""},
      // A picture claiming more pixels than the buffer can hold never reaches the screen.
      {"a picture one row over the buffer",
       GrhBytes(2560, 189, fullRows, 60396) + std::string(300, '\x07'), IllegalFunctionCall, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen.Memory().frameBuffer.fill(Background);
    run.drive.AddFileAt("PICTURE.GRH", c.file);

    std::optional<int> error = Draw(0, 0, "picture");

    EXPECT_EQ(error, c.error);
    if (c.error) {
      EXPECT_EQ(ChangedPixels(), 0u);
      continue;
    }
    std::string topLeft = {static_cast<char>(Pixel(0, 0)), static_cast<char>(Pixel(1, 0)),
                           static_cast<char>(Pixel(0, 1)), static_cast<char>(Pixel(1, 1))};
    EXPECT_EQ(topLeft, c.topLeft);
  }
}

TEST_F(GraphicFileTest, AShortPayloadDrawsZerosWhateverWasLoadedBefore) {
  // Given draws that leave other bytes behind them in the picture buffer: a file with bytes
  // after its payload, a full-width picture, and one whose payload is cut short,
  const std::string sevens(60392, '\x07');
  const std::string before[] = {
      Small + std::string(70000, '\x55'),
      GrhBytes(2560, 188, sevens, 60396),
      GrhBytes(2560, 188, sevens, 60396).substr(0, 30000),
  };
  for (const std::string& file : before) {
    run.drive.AddFileAt("BEFORE.GRH", file);
    Draw(0, 0, "before");
    // a picture of 320 x 3 whose payload holds its header alone draws only zeros.
    screen.Memory().frameBuffer.fill(Background);
    run.drive.AddFileAt("SHORT.GRH", GrhBytes(2560, 3, "", 4));
    ASSERT_EQ(Draw(0, 0, "short"), std::nullopt);
    EXPECT_EQ(ChangedPixels(), 960u) << file.size() << " bytes before";
    EXPECT_EQ(std::count(screen.Memory().frameBuffer.begin(),
                         screen.Memory().frameBuffer.begin() + 960, 0),
              960)
        << file.size() << " bytes before";
  }
}

TEST_F(GraphicFileTest, LoadMemoryImageStopsAtTheRoomItIsGiven) {
  // Given a destination of 8 bytes between guard bytes,
  std::vector<std::uint8_t> memory(12, 0xEE);
  std::span<std::uint8_t> destination(memory.data() + 2, 8);
  run.drive.AddFileAt("TEN.GRH", GrhBytes(48, 1, "\x01\x02\x03\x04\x05\x06"));
  run.drive.AddFileAt("EIGHT.GRH", GrhBytes(32, 1, "\x01\x02\x03\x04"));

  // a payload of 10 bytes is refused and one of 8 fills it exactly.
  EXPECT_EQ(ErrorNumberOf([&] { LoadMemoryImage(run.machine, "ten.grh", destination); }),
            BadFileMode);
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin(), memory.end()),
            std::vector<std::uint8_t>(12, 0xEE));
  LoadMemoryImage(run.machine, "eight.grh", destination);
  EXPECT_EQ(memory, (std::vector<std::uint8_t>{0xEE, 0xEE, 0x20, 0x00, 0x01, 0x00, 1, 2, 3, 4, 0xEE,
                                               0xEE}));
}

TEST_F(GraphicFileTest, AReadTheHostRefusesFailsByItsKind) {
  run.drive.RefuseReads("LOCKED.GRH", platform::ReadStatus::SharingViolation);
  run.drive.RefuseReads("DENIED.GRH", platform::ReadStatus::AccessDenied);
  EXPECT_EQ(Draw(0, 0, "locked"), 70);
  EXPECT_EQ(Draw(0, 0, "denied"), 75);
}

TEST_F(GraphicFileTest, FailuresNameTheDrawingRoutine) {
  struct Case {
    std::string file;
    runtime::Operation operation;
  };
  const Case cases[] = {
      {"", runtime::Operation::LoadMemoryImage},
      {GrhBytes(16, 2, "", 0), runtime::Operation::PutImage},
  };
  for (const Case& c : cases) {
    run.drive.AddFileAt("FAULTY.GRH", c.file);
    std::string name = "faulty";
    try {
      DrawGraphic(run.machine, screen, 0, 0, name);
      ADD_FAILURE() << "the draw did not fail";
    } catch (const runtime::RuntimeError& error) {
      EXPECT_EQ(error.FailingRoutine(), runtime::Routine::DrawGraphic);
      EXPECT_EQ(error.FailingOperation(), c.operation);
    }
    EXPECT_EQ(runtime::CurrentRoutine(), runtime::Routine::None);
  }
}

}  // namespace
}  // namespace wander::graphics

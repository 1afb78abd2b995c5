// Tests of the indexed PNG pictures: the screen as a picture, round trips and malformed files.
#include "platform/png/png_image.hpp"
#include "support/patterned_screen.hpp"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "support/temp_folder.hpp"

namespace wander::platform {
namespace {

using testing::TempFolder;

using testing::PatternedScreen;

// Writes an 8 x 8 truecolour PNG with libpng itself, a picture the indexed reader must refuse.
void WriteRgbPng(const std::filesystem::path& file) {
  std::FILE* handle = std::fopen(file.c_str(), "wb");
  ASSERT_NE(handle, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, handle);
  png_set_IHDR(png, info, 8, 8, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Eight black pixels of three bytes each. The same row serves all eight rows announced in the
  // header, which libpng expects before png_write_end.
  png_byte row[8 * 3] = {};
  for (int y = 0; y < 8; ++y) {
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(handle);
}

TEST(PngImage, DacComponentsWidenToEightBits) {
  struct Case {
    std::uint8_t component;
    std::uint8_t expected;
  };
  // The expected values are the component times four, with its top two bits filled in below: 16
  // gives 64 + 1 = 65, 42 gives 168 + 2 = 170, and 63 reaches 255. A 64 lies beyond six bits and
  // counts as 0.
  const Case cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {42, 170}, {63, 255}, {64, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DacTo8Bit(c.component), c.expected) << "component " << int{c.component};
  }
}

// Looks at the raw bytes as well as the picture read back, since a writer and a reader sharing one
// mistake would still agree with each other.
TEST(PngImage, AScreenSurvivesARoundTripThroughAnIndexedPng) {
  TempFolder folder;
  VideoMemory memory = PatternedScreen();
  IndexedImage image = ScreenImage(memory);
  std::filesystem::path file = folder.Path() / "screen.png";

  auto written = WriteIndexedPng(image, file);
  ASSERT_TRUE(written) << written.error();
  Result<IndexedImage> back = ReadIndexedPng(file);

  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->width, 320);
  EXPECT_EQ(back->height, 200);
  EXPECT_TRUE(std::equal(back->pixels.begin(), back->pixels.end(), memory.frameBuffer.begin(),
                         memory.frameBuffer.end()));
  ASSERT_EQ(back->paletteRgb.size(), 768u);
  for (std::size_t i = 0; i < 768; ++i) {
    ASSERT_EQ(back->paletteRgb[i], DacTo8Bit(memory.dacRegisters[i])) << "component " << i;
  }
  // The file itself: IHDR with bit depth 8 and colour type 3, then a PLTE of all 256 entries.
  std::string bytes = folder.Read("screen.png");
  // The signature takes 8 bytes and IHDR 25. The chunk type is at 12, after a 4-byte length; bit
  // depth and colour type are at 24 and 25, after two 4-byte dimensions.
  ASSERT_GT(bytes.size(), 45u);
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 3);
  std::size_t plte = bytes.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  // A chunk's length is big-endian and stands just before its type, so its low two bytes suffice
  // here: 3 * 256 + 0 = 768. The casts keep bytes above 127 from counting as negative.
  auto length = static_cast<unsigned char>(bytes[plte - 2]) * 256 +
                static_cast<unsigned char>(bytes[plte - 1]);
  EXPECT_EQ(length, 768);
}

TEST(PngImage, ReadingRefusesFilesThatAreNotIndexedPngs) {
  TempFolder folder;
  IndexedImage image = ScreenImage(PatternedScreen());
  auto written = WriteIndexedPng(image, folder.Path() / "good.png");
  ASSERT_TRUE(written) << written.error();
  std::string good = folder.Read("good.png");
  WriteRgbPng(folder.Path() / "rgb.png");

  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nothing: the file is not written (or written above)
  };
  // The 40 bytes of header.png hold the signature, the whole IHDR (33 bytes together) and the
  // start of the next chunk. The file rgb.png already exists, so it has no bytes here.
  const Case cases[] = {
      {"missing.png", std::nullopt},
      {"empty.png", ""},
      {"text.png", "just some text, not a picture\r\n"},
      {"signature.png", good.substr(0, 8)},
      {"header.png", good.substr(0, 40)},
      {"cut.png", good.substr(0, good.size() / 2)},
      {"rgb.png", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    if (c.bytes) {
      folder.Write(name, *c.bytes);
    }
    Result<IndexedImage> read = ReadIndexedPng(folder.Path() / name);
    EXPECT_FALSE(read.has_value()) << name;
    // Fails only for a refusal without a message; error() is not touched when the read succeeded,
    // which the line before reports.
    EXPECT_FALSE(!read.has_value() && read.error().empty()) << name;
  }
}

TEST(PngImage, WritingRefusesIncompletePicturesAndUnwritablePlaces) {
  TempFolder folder;
  IndexedImage good = ScreenImage(PatternedScreen());
  IndexedImage fewPixels = good;
  // One pixel short of width times height: 63,999 instead of 64,000.
  fewPixels.pixels.pop_back();
  IndexedImage shortPalette = good;
  // 765 components make 255 colours, one short of the 256 a picture needs.
  shortPalette.paletteRgb.resize(765);
  IndexedImage noWidth = good;
  noWidth.width = 0;

  struct Case {
    const char* what;
    // Refers to the pictures above, which must therefore outlive the table.
    const IndexedImage& image;
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"too few pixels", fewPixels, folder.Path() / "a.png"},
      {"a short palette", shortPalette, folder.Path() / "b.png"},
      {"no width", noWidth, folder.Path() / "c.png"},
      {"a missing folder", good, folder.Path() / "no" / "such" / "d.png"},
  };
  for (const Case& c : cases) {
    auto written = WriteIndexedPng(c.image, c.file);
    EXPECT_FALSE(written) << c.what;
    EXPECT_FALSE(!written && written.error().empty()) << c.what;
  }
}

}  // namespace
}  // namespace wander::platform

// Tests of the picture and palette converters of wander-tools, and of the tile sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pictures/converters.hpp"
#include "support/game_run.hpp"
#include "support/grh_bytes.hpp"
#include "support/process.hpp"
#include "support/temp_folder.hpp"

namespace wander::tools {
namespace {

namespace fs = std::filesystem;

// Game folder inside the bundled drive C. The converters are given single files below it, while
// WorldPalette and TileSheet take the drive itself.
fs::path BundledGame() {
  return testing::BundledDriveC() / "gd" / "wander";
}

// Reads in binary mode, so line ends and zero bytes arrive unchanged for the byte comparisons. A
// file that cannot be opened gives an empty string and no error of its own.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sends each .grh below tiles/, subfolders included, through a PNG and back, and compares the
// result with the bundled file. The two scratch files are overwritten on each pass.
TEST(Grh, EveryBundledPictureGoesToPngAndBackByteForByte) {
  Palette palette = WorldPalette(testing::BundledDriveC());
  testing::TempFolder out;
  int pictures = 0;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(BundledGame() / "tiles")) {
    if (entry.path().extension() != ".grh") {
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    // Fresh for each picture, so a warning is reported under the picture that caused it.
    Warnings warnings;
    auto there = GrhToPng(entry.path(), out.Path() / "p.png", palette, warnings);
    ASSERT_TRUE(there) << there.error();
    auto back = PngToGrh(out.Path() / "p.png", out.Path() / "p.grh", palette, warnings);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(out.Read("p.grh"), ReadFile(entry.path()));
    ++pictures;
  }
  // Without this count the test would also pass if the walk found no pictures. The tile sheet test
  // below counts the same 55 tiles; the other four are further pictures under tiles/.
  EXPECT_EQ(pictures, 55 + 4);
}

// Makes two PNGs one at a time through the program, then converts their folder with a single call.
// Each result must keep its picture's name with .grh in place of .png.
TEST(Grh, FromPngTakesAFolderOfPicturesAtOnce) {
  testing::TempFolder out;
  out.MakeFolder("pngs");
  for (const char* name : {"rock", "tree"}) {
    testing::ProcessResult there =
        testing::RunProgram({WANDER_TOOLS_BINARY, "grh", "to-png",
                             (BundledGame() / "tiles" / (std::string(name) + ".grh")).string(),
                             "--drive-c", testing::BundledDriveC().string(), "-o",
                             (out.Path() / "pngs" / (std::string(name) + ".png")).string()});
    ASSERT_EQ(there.exitStatus, 0) << there.errors;
  }
  // The test makes pngs/ but not grhs/, so the command has to create its output folder itself.
  testing::ProcessResult back = testing::RunProgram(
      {WANDER_TOOLS_BINARY, "grh", "from-png", (out.Path() / "pngs").string(), "--drive-c",
       testing::BundledDriveC().string(), "-o", (out.Path() / "grhs").string()});
  ASSERT_EQ(back.exitStatus, 0) << back.errors;
  EXPECT_EQ(out.Read("grhs/rock.grh"), ReadFile(BundledGame() / "tiles" / "rock.grh"));
  EXPECT_EQ(out.Read("grhs/tree.grh"), ReadFile(BundledGame() / "tiles" / "tree.grh"));
}

TEST(Grh, TrueColourTakesTheNearestColoursWithAWarningForEachNotInThePalette) {
  // Given the fixture palette, where attribute n is red n mod 64, and a picture of three pixels:
  // exactly attribute 5's colour, a colour near it, and that near colour again.
  testing::FixtureWorld world;
  Palette palette = WorldPalette(world.DriveC());
  testing::TempFolder out;
  RgbImage image(3, 1, {0, 0, 0});
  // Red repeats every 64 attributes, so 5, 69, 133 and 197 share this colour. The expected bytes
  // 05 therefore also pin that the lowest number wins a tie.
  std::uint8_t red5 = platform::DacTo8Bit(5);
  image.Set(0, 0, {red5, 0, 0});
  image.Set(1, 0, {static_cast<std::uint8_t>(red5 + 1), 0, 3});
  image.Set(2, 0, {static_cast<std::uint8_t>(red5 + 1), 0, 3});
  auto rgb = WriteRgbPng(image, out.Path() / "rgb.png");
  ASSERT_TRUE(rgb) << rgb.error();
  // When it becomes a graphic file, then every pixel is attribute 5 (the first of the equal
  // colours) and the near colour is told once.
  Warnings warnings;
  auto conversion = PngToGrh(out.Path() / "rgb.png", out.Path() / "rgb.grh", palette, warnings);
  ASSERT_TRUE(conversion) << conversion.error();
  // Type byte, two zero words, payload 7, widthBits 24, height 1, the pixels.
  EXPECT_EQ(out.Read("rgb.grh"), std::string("\xFD\0\0\0\0\x07\0\x18\0\x01\0\x05\x05\x05", 14));
  // Two pixels hold the near colour, yet one warning is expected: warnings go by colour, not by
  // pixel. The exact colour of the first pixel gives none.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("becomes attribute 5"), std::string::npos);
}

TEST(Grh, IndexedPngKeepsItsIndicesAndWarnsOfAnotherPalette) {
  testing::FixtureWorld world;
  Palette palette = WorldPalette(world.DriveC());
  testing::TempFolder out;
  platform::IndexedImage image;
  image.width = 2;
  image.height = 1;
  image.pixels = {7, 200};
  // With all 256 entries white, matching by colour would give both pixels the same attribute.
  // Getting 7 and 200 back shows that the indices were copied.
  image.paletteRgb.assign(768, 0xFF);  // Not the world's palette.
  auto written = platform::WriteIndexedPng(image, out.Path() / "i.png");
  ASSERT_TRUE(written) << written.error();
  Warnings warnings;
  auto conversion = PngToGrh(out.Path() / "i.png", out.Path() / "i.grh", palette, warnings);
  ASSERT_TRUE(conversion) << conversion.error();
  // Width is stored in bits, 2 x 8 = 16 (0x10), and the payload of 6 is two bytes of width, two of
  // height and two pixels. The length 13 is passed because the literal holds zero bytes, which
  // would otherwise end the string.
  EXPECT_EQ(out.Read("i.grh"), std::string("\xFD\0\0\0\0\x06\0\x10\0\x01\0\x07\xC8", 13));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("indices are kept"), std::string::npos);
}

// One refused file: its label in the trace, its bytes, and a part of the error expected for it.
struct BadGrh {
  const char* name;
  std::string bytes;
  const char* fragment;
};

TEST(Grh, PicturesTheGameCannotLoadAreRefused) {
  // A 16 x 16 picture needs a payload of 4 + 256 = 260 bytes, so declaring 260 with ten pixels is
  // cut short. A width of 7 bits is less than one 8-bit pixel, so it counts as no width.
  const BadGrh cases[] = {
      {"header cut short", std::string("\xFD\0\0", 3), "Bad file mode (54)"},
      {"payload cut short", testing::GrhBytes(128, 16, std::string(10, '\1'), 260),
       "Bad file mode (54)"},
      {"payload beyond the buffer", testing::GrhBytes(128, 16, "", 60397), "Bad file mode (54)"},
      {"no width", testing::GrhBytes(7, 16, std::string(16, '\1')), "no width or height"},
      {"no height", testing::GrhBytes(128, 0, ""), "no width or height"},
      {"negative width", testing::GrhBytes(-128, 16, ""), "no width or height"},
  };
  // The checks look only at the error text, never at a colour, so a zeroed palette will do.
  Palette palette{};
  testing::TempFolder out;
  for (const BadGrh& bad : cases) {
    SCOPED_TRACE(bad.name);
    out.Write("bad.grh", bad.bytes);
    Warnings warnings;
    auto conversion = GrhToPng(out.Path() / "bad.grh", out.Path() / "bad.png", palette, warnings);
    ASSERT_FALSE(conversion);
    EXPECT_NE(conversion.error().find(bad.fragment), std::string::npos) << conversion.error();
  }
}

TEST(Grh, AFileNotInTheUsualFormSaysItWillNotComeBackByteForByte) {
  testing::TempFolder out;
  // A complete picture of one pixel with extra bytes after it. It still converts, but the warning
  // must say that the way back will not restore the file.
  out.Write("odd.grh", testing::GrhBytes(8, 1, "\3") + "trailing bytes");
  Palette palette{};
  Warnings warnings;
  auto conversion = GrhToPng(out.Path() / "odd.grh", out.Path() / "odd.png", palette, warnings);
  ASSERT_TRUE(conversion) << conversion.error();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("not these exact bytes"), std::string::npos);
}

TEST(PaletteFile, GoesToSwatchAndGimpPaletteAndBackByteForByte) {
  Palette palette = WorldPalette(testing::BundledDriveC());
  testing::TempFolder out;
  std::string original = ReadFile(BundledGame() / "colors.pal");
  ASSERT_TRUE(PaletteToPng(palette, out.Path() / "swatch.png"));
  ASSERT_TRUE(PaletteToGpl(palette, out.Path() / "colors.gpl"));
  // Both ways back are held to the same original bytes; colors.pal is written anew on each pass.
  for (bool fromPng : {true, false}) {
    SCOPED_TRACE(fromPng ? "swatch" : "gpl");
    Warnings warnings;
    auto back = fromPng ? PaletteFromPng(out.Path() / "swatch.png", warnings)
                        : PaletteFromGpl(out.Path() / "colors.gpl", warnings);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(WriteColorsPal(*back, out.Path() / "colors.pal"));
    EXPECT_EQ(out.Read("colors.pal"), original);
  }
}

TEST(PaletteFile, MalformedGimpPalettesAreRefused) {
  std::string header = "GIMP Palette\nName: x\n#\n";
  std::string colours;
  // One colour short of the 256 a palette needs. The cases that test something else add one more
  // line, so that a wrong count is not what gets them refused.
  for (int n = 0; n < 255; ++n) {
    colours += "1 2 3 c\n";
  }
  const std::pair<const char*, std::string> cases[] = {
      {"not a GIMP palette", "JASC-PAL\n" + colours + "1 2 3\n"},
      {"holds 255 colours", header + colours},
      {"a component above 255", header + colours + "256 0 0\n"},
      {"a line of words", header + "red green blue\n" + colours},
  };
  testing::TempFolder out;
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    out.Write("bad.gpl", text);
    Warnings warnings;
    // Only the refusal is checked; the case's name serves the trace and is not compared with the
    // error.
    EXPECT_FALSE(PaletteFromGpl(out.Path() / "bad.gpl", warnings));
  }
}

TEST(PaletteFile, ColoursTheScreenCannotShowAreRoundedWithAWarning) {
  testing::TempFolder out;
  std::string text = "GIMP Palette\n";
  for (int n = 0; n < 256; ++n) {
    // Only colour 1 differs from black, so the single warning expected below must come from it.
    text += n == 1 ? "255 129 0\n" : "0 0 0\n";
  }
  out.Write("c.gpl", text);
  Warnings warnings;
  auto palette = PaletteFromGpl(out.Path() / "c.gpl", warnings);
  ASSERT_TRUE(palette) << palette.error();
  // The palette is flat, three components to a colour, so colour 1 starts at index 3. Components
  // run from 0 to 63, and 255 becomes the top value.
  EXPECT_EQ((*palette)[3], 63);
  EXPECT_EQ((*palette)[4], 32);  // 129 lies nearest to 32, which the screen shows as 130.
  ASSERT_EQ(warnings.size(), 1u);
  // The warning names the colour as the file gave it, 255 129 0 or ff8100, not the rounded one.
  EXPECT_NE(warnings[0].find("colour 1 #ff8100"), std::string::npos) << warnings[0];
}

TEST(TileSheet, HoldsEveryTileOfTheBundledWorld) {
  Warnings warnings;
  auto sheet = TileSheet(testing::BundledDriveC(), 12, warnings);
  ASSERT_TRUE(sheet) << sheet.error();
  EXPECT_TRUE(warnings.empty());
  // Ten tiles a row below the title: 55 tiles make six rows.
  EXPECT_EQ(sheet->width, 760);
  // 55 tiles fill five rows of ten and leave five for a sixth. With 16 pixels of title and 60 for
  // each row, the height is 376.
  EXPECT_EQ(sheet->height, 16 + 6 * 60);
}

}  // namespace
}  // namespace wander::tools

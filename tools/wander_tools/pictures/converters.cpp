// Converters between the game's picture and palette files and files other programs edit.
#include "converters.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/common/whole_file.hpp"
#include "graphics/graphic_file.hpp"
#include "graphics/graphic_format.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/memory/memory_drive.hpp"
#include "tool_session.hpp"

namespace wander::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Colours = 256;
// SwatchSquare is the side of one square in pixels and SwatchSide the number of squares in a row.
// 16 rows of 16 squares give the 256 colours, in a picture of 256 x 256 pixels.
constexpr int SwatchSquare = 16;
constexpr int SwatchSide = 16;
// A file longer than this holds nothing the game reads: the header and the largest payload.
constexpr std::size_t MaxGrhBytes = graphics::MemoryImageHeaderSize + 65535;
// The largest width whose widthBits (8 x width) fits the signed word.
constexpr int MaxGrhWidth = 32767 / 8;

// Two lower-case digits for each component, the high four bits first: {255, 48, 48} gives
// "#ff3030".
std::string HexColour(const Rgb& colour) {
  static const char* digits = "0123456789abcdef";
  std::string text = "#";
  for (std::uint8_t c : colour) {
    text += digits[c >> 4];
    text += digits[c & 0xF];
  }
  return text;
}

platform::Problem Failure(std::string error) {
  return platform::Problem{std::move(error)};
}

// At most limit bytes of the file; nullopt only when it cannot be opened. A file shorter than the
// limit ends the read early, and gcount then gives the true length. A longer one is cut without a
// sign, so a caller who must notice that asks for one byte more than it accepts.
std::optional<std::string> ReadBytes(const fs::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The nearest 6-bit component to an 8-bit one, as the screen widens them.
std::uint8_t Nearest6Bit(std::uint8_t value) {
  // Trying all 64 values through DacTo8Bit itself keeps this the inverse of the screen's widening,
  // with no second formula to hold in step. The comparison is strict, so of two equally near
  // values the lower one stays.
  std::uint8_t best = 0;
  for (std::uint8_t c = 0; c < 64; ++c) {
    if (std::abs(platform::DacTo8Bit(c) - value) < std::abs(platform::DacTo8Bit(best) - value)) {
      best = c;
    }
  }
  return best;
}

// Sets colour n of the palette from an 8-bit colour, warning when it is not exactly one the
// screen shows.
void SetFrom8Bit(Palette& palette, std::size_t n, const Rgb& colour, Warnings& warnings) {
  // The stored components are widened again, so that the comparison and the warning tell what the
  // screen will show and not what was asked for.
  Rgb shown{};
  for (std::size_t c = 0; c < 3; ++c) {
    palette[n * 3 + c] = Nearest6Bit(colour[c]);
    shown[c] = platform::DacTo8Bit(palette[n * 3 + c]);
  }
  if (shown != colour) {
    warnings.push_back("colour " + std::to_string(n) + " " + HexColour(colour) +
                       " is not one the screen can show; it becomes " + HexColour(shown));
  }
}

}  // namespace

Palette WorldPalette(const WorldLocation& location) {
  ToolSession session(location);
  session.EnterGameFolder();
  session.LoadColours();
  Palette palette{};
  // This refers to registers inside the session, which ends with this function, so the palette is
  // copied out before returning.
  const auto& dac = session.Screen().Memory().dacRegisters;
  std::copy(dac.begin(), dac.end(), palette.begin());
  return palette;
}

// The order of the components is kept: colour n is at n * 3, n * 3 + 1 and n * 3 + 2 in the result
// too, which the code below relies on.
std::vector<std::uint8_t> Palette8Bit(const Palette& palette) {
  std::vector<std::uint8_t> rgb(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    rgb[i] = platform::DacTo8Bit(palette[i]);
  }
  return rgb;
}

// The header holds the width in bits, 8 for each pixel: 320 pixels are stored as 2560. The width
// must be at most MaxGrhWidth, since 4096 x 8 = 32768 no longer fits the signed word;
// PngToGrhBytes checks this before it calls.
std::string MakeGrhBytes(int width, int height, const std::vector<std::uint8_t>& pixels) {
  return graphics::EncodeGraphicFile(
      width * 8, height,
      std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
}

platform::Result<std::string> GrhToPngBytes(const fs::path& grh, const Palette& palette,
                                            Warnings& warnings) {
  // The extra byte keeps a file longer than the limit from looking like one that ends exactly
  // there.
  std::optional<std::string> bytes = ReadBytes(grh, MaxGrhBytes + 1);
  if (!bytes) {
    return Failure("cannot read " + grh.string());
  }
  // Drive C holds the one file, at the root under the name PICTURE.GRH: how a host file of any
  // name reaches the game's own picture loader.
  platform::MemoryDrive drive;
  drive.AddFile({"PICTURE.GRH"}, *bytes);
  drive.RefuseWrites(true);
  platform::DiscardedOutput output;
  platform::MemoryInput input(false);
  platform::HeadlessPlatform host(drive, output, {.standardInput = &input});
  runtime::Machine machine(host);
  // The buffer starts as zeros, so bytes the loader does not fill read as 0; size words left that
  // way are refused below as a picture without width or height.
  std::vector<std::uint8_t> buffer(graphics::PictureBufferSize, 0);
  try {
    runtime::RoutineScope scope(runtime::Routine::DrawGraphic);
    graphics::LoadMemoryImage(machine, "PICTURE.GRH", buffer);
  } catch (const runtime::RuntimeError& failure) {
    return Failure(grh.string() + ": the game cannot load it: " + Describe(failure) +
                   (failure.Number() == runtime::ErrorNumber::BadFileMode
                        ? ", the file is shorter than its header says or its payload is larger "
                          "than the picture buffer"
                        : ""));
  }
  auto [width, height] = graphics::ReadImageBlockSize(buffer);
  // This must precede the multiplication below: a negative size cast to std::size_t would become a
  // huge number.
  if (width <= 0 || height <= 0) {
    return Failure(grh.string() + ": the picture has no width or height (" + std::to_string(width) +
                   " x " + std::to_string(height) + "); the game cannot draw it");
  }
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A successful load does not show that the size words are plausible, for they are part of the
  // loaded data. Without this check the copy of the pixels could run past the end of the buffer.
  if (count + graphics::ImageBlockHeaderSize > buffer.size()) {
    return Failure(grh.string() + ": the picture (" + std::to_string(width) + " x " +
                   std::to_string(height) + ") is larger than the game's picture buffer");
  }
  platform::IndexedImage image;
  image.width = width;
  image.height = height;
  auto pixels = buffer.begin() + graphics::ImageBlockHeaderSize;
  image.pixels.assign(pixels, pixels + static_cast<std::ptrdiff_t>(count));
  image.paletteRgb = Palette8Bit(palette);
  // Encoding the pixels again and comparing with the file finds every departure from the usual
  // form at once, including a payload whose length does not match width x height. The picture is
  // still converted; only the exact way back is lost.
  if (MakeGrhBytes(width, height, image.pixels) != *bytes) {
    warnings.push_back(
        grh.string() +
        ": not in the form this game's files take (header words, payload length or bytes after "
        "the payload differ); converting back gives the pixels, not these exact bytes");
  }
  if (width > platform::ScreenWidth || height > platform::ScreenHeight) {
    warnings.push_back(grh.string() + ": larger than the screen; the game cannot draw it");
  }
  return platform::EncodeIndexedPng(image);
}

platform::Result<void> GrhToPng(const fs::path& grh, const fs::path& png, const Palette& palette,
                                Warnings& warnings) {
  // The conversion is finished in memory first, so a picture that cannot be converted leaves png
  // untouched.
  platform::Result<std::string> bytes = GrhToPngBytes(grh, palette, warnings);
  if (!bytes) {
    return platform::Problem{bytes.error()};
  }
  return app::WriteFileWhole(png, *bytes);
}

std::vector<std::uint8_t> MapToPalette(const RgbImage& image, const Palette& palette,
                                       const std::string& shown, Warnings& warnings) {
  std::vector<std::uint8_t> world = Palette8Bit(palette);
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  // Remembers the attribute chosen for each colour already met. The palette is searched once for
  // each distinct colour, and its warning is given once, with the first place it occurs reading
  // row by row.
  std::map<Rgb, std::uint8_t> mapped;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Rgb colour = image.At(x, y);
      auto found = mapped.find(colour);
      if (found == mapped.end()) {
        int best = 0;
        // -1 means that no attribute has been tried yet. The distance is the sum of the squared
        // differences of the three components: (255, 48, 48) against (255, 44, 52) gives 0 + 16 +
        // 16 = 32. Where the palette holds a colour twice, the lower attribute wins because only a
        // smaller distance replaces the best.
        long bestDistance = -1;
        for (std::size_t n = 0; n < Colours; ++n) {
          long distance = 0;
          for (std::size_t c = 0; c < 3; ++c) {
            long d = static_cast<long>(colour[c]) - world[n * 3 + c];
            distance += d * d;
          }
          if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<int>(n);
            bestDistance = distance;
          }
        }
        if (bestDistance != 0) {
          auto at = static_cast<std::size_t>(best) * 3;
          warnings.push_back(
              shown + ": colour " + HexColour(colour) + " (first at " + std::to_string(x) + ", " +
              std::to_string(y) + ") is not in the palette; it becomes attribute " +
              std::to_string(best) + " " + HexColour({world[at], world[at + 1], world[at + 2]}));
        }
        found = mapped.emplace(colour, static_cast<std::uint8_t>(best)).first;
      }
      pixels.push_back(found->second);
    }
  }
  return pixels;
}

bool UsesWorldColours(const platform::IndexedImage& image, const Palette& palette) {
  std::vector<std::uint8_t> world = Palette8Bit(palette);
  // Only attributes that occur in the pixels are compared; other palette entries may differ
  // freely. An index past the end of a short palette counts as a difference: index 255 needs the
  // bytes 765 to 767. A picture without pixels gives true.
  return std::all_of(image.pixels.begin(), image.pixels.end(), [&](std::uint8_t index) {
    std::size_t at = index * std::size_t{3};
    return at + 2 < image.paletteRgb.size() &&
           std::equal(world.begin() + static_cast<std::ptrdiff_t>(at),
                      world.begin() + static_cast<std::ptrdiff_t>(at + 3),
                      image.paletteRgb.begin() + static_cast<std::ptrdiff_t>(at));
  });
}

platform::Result<std::string> PngToGrhBytes(const fs::path& png, const Palette& palette,
                                            Warnings& warnings) {
  std::vector<std::uint8_t> world = Palette8Bit(palette);
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  // The indexed reading is tried first because it alone keeps the attribute numbers. Whatever it
  // does not accept goes on to the true-colour reader, whose error is the one told when that fails
  // too.
  if (auto indexed = platform::ReadIndexedPng(png)) {
    width = indexed->width;
    height = indexed->height;
    pixels = indexed->pixels;
    // A set counts each attribute once however many pixels use it, and holds them in order, so the
    // one named in the warning is the lowest number and not the first met in the picture.
    std::set<int> differing;
    for (std::uint8_t index : pixels) {
      std::size_t at = index * std::size_t{3};
      bool same = at + 2 < indexed->paletteRgb.size() &&
                  std::equal(world.begin() + static_cast<std::ptrdiff_t>(at),
                             world.begin() + static_cast<std::ptrdiff_t>(at + 3),
                             indexed->paletteRgb.begin() + static_cast<std::ptrdiff_t>(at));
      if (!same) {
        differing.insert(index);
      }
    }
    if (!differing.empty()) {
      warnings.push_back(
          png.string() + ": its palette differs from the world's at " +
          std::to_string(differing.size()) + " of the attributes it uses (the first is " +
          std::to_string(*differing.begin()) + "); the indices are kept as they are");
    }
  } else {
    platform::Result<RgbImage> rgb = ReadRgbPng(png);
    if (!rgb) {
      return Failure(rgb.error());
    }
    width = rgb->width;
    height = rgb->height;
    if (rgb->hasTransparency) {
      warnings.push_back(png.string() +
                         ": transparency is ignored; the game draws pictures opaquely");
    }
    pixels = MapToPalette(*rgb, palette, png.string(), warnings);
  }
  // Two separate limits. A picture of 5000 x 1 would fit the buffer, but its 40000 bits do not fit
  // the header's signed word. At 320 pixels wide the buffer sets the limit: 188 rows need 60,164
  // bytes and fit, 189 need 60,484 and do not.
  if (width > MaxGrhWidth || graphics::ImageBlockHeaderSize + static_cast<std::size_t>(width) *
                                                                  static_cast<std::size_t>(height) >
                                 graphics::PictureBufferSize) {
    return Failure(png.string() + ": " + std::to_string(width) + " x " + std::to_string(height) +
                   " is too large for the game's picture buffer (4 + width x height at most "
                   "60,396 bytes)");
  }
  // Fitting the buffer does not mean fitting the screen, as a wide, low picture can pass the check
  // above. This only warns, and the file is still made.
  if (width > platform::ScreenWidth || height > platform::ScreenHeight) {
    warnings.push_back(png.string() + ": larger than the screen; the game cannot draw it");
  }
  return MakeGrhBytes(width, height, pixels);
}

platform::Result<void> PngToGrh(const fs::path& png, const fs::path& grh, const Palette& palette,
                                Warnings& warnings) {
  // As in GrhToPng, nothing is written to the target until the whole conversion has succeeded.
  platform::Result<std::string> bytes = PngToGrhBytes(png, palette, warnings);
  if (!bytes) {
    return platform::Problem{bytes.error()};
  }
  return app::WriteFileWhole(grh, *bytes);
}

platform::Result<void> PaletteToPng(const Palette& palette, const fs::path& png) {
  platform::IndexedImage image;
  image.width = SwatchSide * SwatchSquare;
  image.height = SwatchSide * SwatchSquare;
  image.paletteRgb = Palette8Bit(palette);
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The integer divisions turn a pixel into its square: x = 40, y = 20 lies in column 2 of row
      // 1, so attribute 1 x 16 + 2 = 18. The last square is 15 x 16 + 15 = 255, which still fits
      // the byte.
      image.pixels[static_cast<std::size_t>(y * image.width + x)] =
          static_cast<std::uint8_t>((y / SwatchSquare) * SwatchSide + x / SwatchSquare);
    }
  }
  return platform::WriteIndexedPng(image, png);
}

platform::Result<void> PaletteToGpl(const Palette& palette, const fs::path& gpl) {
  std::ostringstream text;
  // PaletteFromGpl reads this form back: it requires the first line and skips the name, the
  // columns and the comment.
  text << "GIMP Palette\nName: Wander colors.pal\nColumns: 16\n"
       << "# 8-bit values of the 6-bit colours of the screen; attribute n is colour n\n";
  std::vector<std::uint8_t> rgb = Palette8Bit(palette);
  for (std::size_t n = 0; n < Colours; ++n) {
    // The casts make the stream write numbers; a std::uint8_t would be written as a character.
    text << static_cast<int>(rgb[n * 3]) << ' ' << static_cast<int>(rgb[n * 3 + 1]) << ' '
         << static_cast<int>(rgb[n * 3 + 2]) << "\tattribute " << n << "\n";
  }
  return app::WriteFileWhole(gpl, text.str());
}

platform::Result<void> WriteColorsPal(const Palette& palette, const fs::path& file) {
  std::string text;
  for (std::size_t n = 0; n < Colours; ++n) {
    // The components stay in 6 bits here, unlike in the GIMP palette: a full white at colour 15
    // becomes "15,63,63,63". Each line ends with a carriage return and a line feed.
    text += std::to_string(n) + "," + std::to_string(palette[n * 3]) + "," +
            std::to_string(palette[n * 3 + 1]) + "," + std::to_string(palette[n * 3 + 2]) + "\r\n";
  }
  return app::WriteFileWhole(file, text);
}

platform::Result<Palette> PaletteFromPng(const fs::path& png, Warnings& warnings) {
  platform::Result<RgbImage> image = ReadRgbPng(png);
  if (!image) {
    return Failure(image.error());
  }
  // With fewer than 16 pixels in a direction, some squares would have no pixel of their own to
  // sample.
  if (image->width < SwatchSide || image->height < SwatchSide) {
    return Failure(png.string() + ": a swatch is at least 16 x 16 pixels");
  }
  Palette palette{};
  for (std::size_t n = 0; n < Colours; ++n) {
    int column = static_cast<int>(n) % SwatchSide;
    int row = static_cast<int>(n) / SwatchSide;
    // The centre of a square is an odd number of half squares from the edge, so the swatch may
    // have been resized. At 256 pixels wide, column 0 is sampled at 256 / 32 = 8 and column 15 at
    // 31 x 256 / 32 = 248; at 16 pixels wide, column 15 is sampled at 15. Multiplying before
    // dividing keeps widths that are not multiples of 16 accurate.
    int x = (2 * column + 1) * image->width / (2 * SwatchSide);
    int y = (2 * row + 1) * image->height / (2 * SwatchSide);
    SetFrom8Bit(palette, n, image->At(x, y), warnings);
  }
  return palette;
}

platform::Result<Palette> PaletteFromGpl(const fs::path& gpl, Warnings& warnings) {
  std::ifstream in(gpl);
  if (!in) {
    return Failure("cannot read " + gpl.string());
  }
  Palette palette{};
  std::string line;
  std::size_t n = 0;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // A file with CR LF line ends leaves the carriage return on the line, and a blank line would
    // then not count as empty.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (lineNumber == 1) {
      if (!line.starts_with("GIMP Palette")) {
        return Failure(gpl.string() +
                       ": not a GIMP palette (the first line is not "
                       "\"GIMP Palette\")");
      }
      continue;
    }
    if (line.empty() || line.starts_with('#') || line.starts_with("Name:") ||
        line.starts_with("Columns:")) {
      continue;
    }
    std::istringstream fields(line);
    // The fields are read as int, since reading into a std::uint8_t would take a single character.
    // That also lets values outside 0..255 be seen and refused before they are narrowed. The name
    // after the numbers is not read.
    int red = -1;
    int green = -1;
    int blue = -1;
    if (!(fields >> red >> green >> blue) || red < 0 || red > 255 || green < 0 || green > 255 ||
        blue < 0 || blue > 255) {
      return Failure(gpl.string() + ":" + std::to_string(lineNumber) +
                     ": a colour line is three numbers 0..255, then a name");
    }
    // Tested only once a further valid colour line has been read, so comments and blank lines
    // after the 256th colour cause no warning, while a malformed line there is still a failure.
    if (n == Colours) {
      warnings.push_back(gpl.string() + ": colours after the 256th are left out");
      break;
    }
    SetFrom8Bit(palette, n,
                {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                 static_cast<std::uint8_t>(blue)},
                warnings);
    ++n;
  }
  // A short palette is refused rather than filled with black. An empty file also ends here, with 0
  // colours, as the check of the first line did not run.
  if (n < Colours) {
    return Failure(gpl.string() + ": holds " + std::to_string(n) + " colours; 256 are needed");
  }
  return palette;
}

platform::Result<RgbImage> TileSheet(const WorldLocation& location, int hour, Warnings& warnings) {
  constexpr int Columns = 10;
  constexpr int CellWidth = 76;
  constexpr int CellHeight = 60;
  constexpr int Scale = 2;
  constexpr int TitleHeight = 16;
  constexpr Rgb Paper{32, 32, 40};
  constexpr Rgb Ink{255, 255, 255};
  constexpr Rgb Blocking{255, 48, 48};

  ToolSession session(location, hour);
  try {
    session.StartUp();
  } catch (const runtime::RuntimeError& failure) {
    return Failure("the game stops at start-up: " + ReportLine(failure));
  }
  const world::GameState& state = session.State();
  // The world's own count is held to MaxTiles. Rows are rounded up: 23 tiles give (23 + 9) / 10 =
  // 3. A world without tiles still gets one empty row.
  int count = std::min(static_cast<int>(state.tileCount), world::MaxTiles);
  int rows = std::max(1, (count + Columns - 1) / Columns);
  RgbImage sheet(Columns * CellWidth, TitleHeight + rows * CellHeight, Paper);
  DrawText(sheet, 4, 4, "tile number and file; red: blocking", Ink);
  platform::VideoMemory& memory = session.Screen().Memory();
  for (int tile = 1; tile <= count; ++tile) {
    // Tiles count from 1 and cells from 0: tile 12 is in column 1 of row 1, at x = 76 and y = 16 +
    // 60 = 76.
    int x = ((tile - 1) % Columns) * CellWidth;
    int y = TitleHeight + ((tile - 1) / Columns) * CellHeight;
    runtime::Text name = world::TileName(state, tile);
    runtime::Text file = runtime::Concat("tiles\\", name);
    // Each tile is drawn at the same corner of the screen, so the one before must be cleared, or
    // it would show wherever the next picture does not cover it.
    memory.frameBuffer.fill(0);
    int tileX = x + (CellWidth - world::TileSize * Scale) / 2;
    // A failure is caught for each tile, so one bad file costs only its own cell: it gets a
    // warning and a red cross over 32 x 32 pixels, and the sheet goes on.
    try {
      runtime::RoutineScope scope(runtime::Routine::LoadMap);
      graphics::DrawGraphic(session.Machine(), session.Screen(), 0, 0, file);
      RgbImage picture = ToRgb(platform::ScreenImage(memory));
      // Only the top left tile square of the screen is taken; a picture larger than a tile is cut
      // to it.
      RgbImage cell(world::TileSize, world::TileSize, {0, 0, 0});
      for (int py = 0; py < world::TileSize; ++py) {
        for (int px = 0; px < world::TileSize; ++px) {
          cell.Set(px, py, picture.At(px, py));
        }
      }
      Paste(sheet, cell, tileX, y + 4, Scale);
    } catch (const runtime::RuntimeError& failure) {
      warnings.push_back("tile " + std::to_string(tile) + " (" + file +
                         ") cannot be drawn: " + Describe(failure));
      DrawLine(sheet, tileX, y + 4, tileX + 31, y + 35, Blocking);
      DrawLine(sheet, tileX + 31, y + 4, tileX, y + 35, Blocking);
    }
    // A tile without an entry counts as not blocking, and so does a value other than exactly 1.
    const runtime::Single* flag = state.tileBlocking.At(tile);
    bool blocks = flag != nullptr && *flag == 1;
    if (blocks) {
      // The frame begins three pixels outside the enlarged tile and is six longer each way, so it
      // surrounds the picture without covering it.
      FrameRect(sheet, tileX - 3, y + 1, world::TileSize * Scale + 6, world::TileSize * Scale + 6,
                2, Blocking);
    }
    std::string number = std::to_string(tile);
    DrawText(sheet, x + (CellWidth - TextWidth(number)) / 2, y + 40, number,
             blocks ? Blocking : Ink);
    // The name is shown up to its first dot; without a dot, find gives npos and substr keeps the
    // whole name.
    std::string shown = name.substr(0, name.find('.'));
    DrawText(sheet, x + (CellWidth - TextWidth(shown)) / 2, y + 50, shown, Ink);
  }
  return sheet;
}

}  // namespace wander::tools

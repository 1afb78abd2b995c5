// Converters between the game's picture and palette files and files other programs edit: PNG
// pictures, PNG swatches and GIMP palettes; and the contact sheet of a world's tiles.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures.hpp"
#include "platform/result.hpp"
#include "tool_session.hpp"

namespace wander::tools {

// The 256 colours of the DAC, red, green and blue each, 6-bit components (0..63).
using Palette = std::array<std::uint8_t, 256 * 3>;

// What a conversion tells that does not stop it, a sentence each, in the order found. The
// converters add to it even when they fail, so that what was found before the failure is told.
using Warnings = std::vector<std::string>;

// The palette of the world as the game's LoadPalette leaves it in the DAC (before the hour's
// colours). Throws runtime::RuntimeError where the game would fail.
Palette WorldPalette(const WorldLocation& location);
// A palette in 8-bit components, as the screen shows it.
std::vector<std::uint8_t> Palette8Bit(const Palette& palette);

// Whether every attribute an indexed picture uses has the colour the world's palette gives it:
// then its indices are the world's attributes as they stand.
bool UsesWorldColours(const platform::IndexedImage& image, const Palette& palette);

// The bytes of a graphic file as this game's files are made: type byte FDh, two zero words,
// the payload length, then widthBits (8 x width), height and the pixels.
std::string MakeGrhBytes(int width, int height, const std::vector<std::uint8_t>& pixels);

// The attributes of a true-colour picture: each colour the nearest of the palette, with a
// warning (naming the picture as shown) for every colour not exactly in it.
std::vector<std::uint8_t> MapToPalette(const RgbImage& image, const Palette& palette,
                                       const std::string& shown, Warnings& warnings);

// A ".grh" file, loaded by the game's own loader, as an indexed PNG with the palette: its bytes,
// or written whole into png.
platform::Result<std::string> GrhToPngBytes(const std::filesystem::path& grh,
                                            const Palette& palette, Warnings& warnings);
platform::Result<void> GrhToPng(const std::filesystem::path& grh, const std::filesystem::path& png,
                                const Palette& palette, Warnings& warnings);
// A PNG as a ".grh" file: an indexed PNG keeps its indices; a true-colour PNG is mapped to the
// nearest colour of the palette, with a warning for every colour not exactly in it.
platform::Result<void> PngToGrh(const std::filesystem::path& png, const std::filesystem::path& grh,
                                const Palette& palette, Warnings& warnings);
// The same as the bytes of the ".grh" file.
platform::Result<std::string> PngToGrhBytes(const std::filesystem::path& png,
                                            const Palette& palette, Warnings& warnings);

// The palette as a swatch of 16 x 16 squares of 16 pixels (an indexed PNG, square n in
// attribute n, row by row), as a GIMP palette, and as "colors.pal"; each file written whole.
platform::Result<void> PaletteToPng(const Palette& palette, const std::filesystem::path& png);
platform::Result<void> PaletteToGpl(const Palette& palette, const std::filesystem::path& gpl);
platform::Result<void> WriteColorsPal(const Palette& palette, const std::filesystem::path& file);
// A palette read back from a swatch (the centre of each of the 16 x 16 squares) or from a GIMP
// palette (its first 256 colours). 8-bit colours the screen cannot show exactly are rounded to
// the nearest 6-bit value, with a warning.
platform::Result<Palette> PaletteFromPng(const std::filesystem::path& png, Warnings& warnings);
platform::Result<Palette> PaletteFromGpl(const std::filesystem::path& gpl, Warnings& warnings);

// Every tile of the world with its number, name and blocking flag (a red frame), drawn with
// the game's own loaders, the clock at the given hour.
platform::Result<RgbImage> TileSheet(const WorldLocation& location, int hour, Warnings& warnings);

}  // namespace wander::tools

// PNG pictures through libpng: indexed ones made and read, true-colour ones made.
#include "platform/png/png_image.hpp"
#include "platform/png/rgb_png.hpp"

#include <png.h>

#include <cstdio>
#include <memory>

namespace wander::platform {

namespace {

// Makes PNG bytes in a string and reads PNG files back, with libpng doing the format work. Both
// encoders check their sizes, describe the picture as a PngRows and share WritePng, which collects
// the output through AppendToString; ReadIndexedPng opens the file and leaves the decoding to
// ReadPng. A libpng failure travels from PngError by long jump to the setjmp in WritePng or
// ReadPng, which frees the libpng structs and returns false with the message in the caller's error
// string.
constexpr int PaletteEntries = 256;
// Far beyond any picture of the game, and small enough that reading one stays cheap.
constexpr png_uint_32 MaxSide = 8192;

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports its failures by calling this, which must not return: it carries the message
// out by a long jump to the setjmp of the caller.
void PngError(png_structp png, png_const_charp message) {
  // This is the error string given to the create call; it belongs to the caller, so the text
  // survives the jump.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

// Drops warnings, which libpng would print to stderr if it had no handler.
void PngWarning(png_structp, png_const_charp) {
}

// libpng hands over its output in pieces, so each one is added behind the last.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

// A string needs no flushing, but with a null here libpng could fall back on its stdio flush and
// treat the string as a FILE.
void FlushNothing(png_structp) {
}

// One picture for libpng's writer: rows of rowBytes each, top first; palette null for RGB.
struct PngRows {
  int width = 0;
  int height = 0;
  int colorType = PNG_COLOR_TYPE_PALETTE;
  const png_color* palette = nullptr;
  const std::uint8_t* rows = nullptr;
  std::size_t rowBytes = 0;
};

// Everything below the setjmp holds only plain pointers and ints, so the long jump out of libpng
// skips no destructor.
bool WritePng(std::string* bytes, const PngRows& picture, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  if (png == nullptr) {
    error = "cannot start the PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when first passed and non-zero when PngError jumps back, so a failure in the
  // libpng calls below lands in this branch. The null test comes first because no jump target is
  // needed without an info struct.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // Still empty when the info struct could not be made without PngError being called.
    if (error.empty()) {
      error = "cannot start the PNG writer";
    }
    return false;
  }
  png_set_write_fn(png, bytes, AppendToString, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, picture.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.palette != nullptr) {
    png_set_PLTE(png, info, picture.palette, PaletteEntries);
  }
  // Writes the header and palette set above, so both must be set before this call.
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    // An RGB picture 320 wide has rowBytes 960, so its row 2 starts at byte 1920.
    png_write_row(png, picture.rows + static_cast<std::size_t>(y) * picture.rowBytes);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool ReadPng(std::FILE* file, IndexedImage& image, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  if (png == nullptr) {
    error = "cannot start the PNG reader";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error.empty()) {
      error = "cannot start the PNG reader";
    }
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // The row loop below stores one byte per pixel in a single pass, which holds only for this
  // format; other files are turned away before any pixel is read.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "not an 8-bit indexed PNG";
    return false;
  }
  // Checked before the pixels are allocated: a side of 8192 passes, 8193 does not, so the buffer
  // is at most 8192 x 8192 bytes, 64 MiB.
  if (png_get_image_width(png, info) > MaxSide || png_get_image_height(png, info) > MaxSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "the picture is too large";
    return false;
  }
  png_colorp palette = nullptr;
  int paletteSize = 0;
  png_get_PLTE(png, info, &palette, &paletteSize);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  // The file's palette may be shorter than 256 entries: 16 entries give 48 bytes here, and
  // EncodeIndexedPng would refuse such an image. The colours are copied because libpng owns the
  // palette array.
  image.paletteRgb.assign(static_cast<std::size_t>(paletteSize) * 3, 0);
  for (int i = 0; i < paletteSize; ++i) {
    image.paletteRgb[static_cast<std::size_t>(i * 3)] = palette[i].red;
    image.paletteRgb[static_cast<std::size_t>(i * 3 + 1)] = palette[i].green;
    image.paletteRgb[static_cast<std::size_t>(i * 3 + 2)] = palette[i].blue;
  }
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width, nullptr);
  }
  // Reads on to the end of the file, so an error libpng raises after the last row still fails the
  // read.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Result<std::string> EncodeIndexedPng(const IndexedImage& image) {
  // The signs are tested before the casts, as a negative side would turn into a huge size. A 320 x
  // 200 picture needs 64000 pixels and 768 palette bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height ||
      image.paletteRgb.size() != PaletteEntries * 3) {
    return Problem{"the picture is not a whole indexed picture with a 256-colour palette"};
  }
  png_color palette[PaletteEntries] = {};
  for (int i = 0; i < PaletteEntries; ++i) {
    palette[i].red = image.paletteRgb[static_cast<std::size_t>(i * 3)];
    palette[i].green = image.paletteRgb[static_cast<std::size_t>(i * 3 + 1)];
    palette[i].blue = image.paletteRgb[static_cast<std::size_t>(i * 3 + 2)];
  }
  // Only borrows the palette and pixels, which must outlive the WritePng call.
  const PngRows picture{image.width, image.height, PNG_COLOR_TYPE_PALETTE, palette,
                        image.pixels.data(), static_cast<std::size_t>(image.width)};
  std::string bytes;
  std::string error;
  if (!WritePng(&bytes, picture, error)) {
    return Problem{error};
  }
  return bytes;
}

Result<std::string> EncodeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  if (width < 1 || height < 1 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return Problem{"no picture to write"};
  }
  // The null palette makes WritePng leave out the PLTE chunk.
  const PngRows picture{width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb.data(),
                        static_cast<std::size_t>(width) * 3};
  std::string bytes;
  std::string error;
  if (!WritePng(&bytes, picture, error)) {
    return Problem{error};
  }
  return bytes;
}

Result<IndexedImage> ReadIndexedPng(const std::filesystem::path& file) {
  FileHandle handle(std::fopen(file.c_str(), "rb"));
  if (!handle) {
    return Problem{"cannot open " + file.string()};
  }
  IndexedImage image;
  std::string error;
  // A failed read may leave image partly filled; it is dropped and only the problem is returned.
  if (!ReadPng(handle.get(), image, error)) {
    return Problem{error};
  }
  return image;
}

}  // namespace wander::platform

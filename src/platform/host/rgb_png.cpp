// True-colour PNG pictures through libpng, made in memory.
#include "platform/host/rgb_png.hpp"

#include <png.h>

namespace wander::platform {

namespace {

// libpng reports its failures by calling this, which must not return.
void PngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // Jumps back to the setjmp in WriteRows, which then yields 1, so the cleanup there runs. The
  // message has to be stored before this, as nothing after the jump is reached.
  png_longjmp(png, 1);
}

// Drops warnings, which do not end the write; with a null handler libpng would print them to
// standard error.
void PngWarning(png_structp, png_const_charp) {
}

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                         length);
}

// The bytes are already in the string. A null flush function would make libpng use its default,
// which takes the io pointer for a FILE.
void FlushNothing(png_structp) {
}

// Below the setjmp only plain pointers and ints live, so the long jump skips no destructor.
bool WriteRows(std::string* bytes, int width, int height, const std::uint8_t* rgb,
               std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  if (png == nullptr) {
    error = "cannot start the PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the first pass; a later libpng error comes back here with 1 and takes the
  // cleanup branch.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // Empty if the info struct could not be made, as PngError has then left no message.
    if (error.empty()) {
      error = "cannot start the PNG writer";
    }
    return false;
  }
  png_set_write_fn(png, bytes, AppendToString, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The offset is worked out in size_t, so a large picture cannot overflow int. With width 320,
    // row 2 starts at byte 1920.
    png_write_row(png, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> EncodeRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb,
                                        std::string& error) {
  // WriteRows relies on this exact size to stay inside rgb: a 2 x 2 picture needs 12 bytes.
  if (width < 1 || height < 1 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    error = "no picture to write";
    return std::nullopt;
  }
  std::string bytes;
  if (!WriteRows(&bytes, width, height, rgb.data(), error)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace wander::platform

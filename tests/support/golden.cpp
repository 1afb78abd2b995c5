// Golden pictures: a frame compared with a reference PNG.
#include "support/golden.hpp"

#include <filesystem>

#include "platform/png/png_image.hpp"

namespace wander::testing {

// Turns the video memory into an indexed image once and uses it as the new reference, as one side
// of the comparison, or as the picture kept after a mismatch. Each false return sets message
// first; a match leaves it untouched.
bool MatchesGolden(const platform::VideoMemory& video, const std::string& name,
                   std::string& message) {
  std::filesystem::path folder = std::filesystem::path(WANDER_SOURCE_DIR) / "tests" / "golden";
  std::filesystem::path reference = folder / (name + ".png");
  platform::IndexedImage actual = platform::ScreenImage(video);
  if (!std::filesystem::exists(reference)) {
    std::filesystem::create_directories(folder);
    static_cast<void>(platform::WriteIndexedPng(actual, reference));
    message = "no reference picture: wrote " + reference.string() + "; look at it and commit it";
    return false;
  }
  auto expected = platform::ReadIndexedPng(reference);
  if (!expected) {
    message = "cannot read " + reference.string() + ": " + expected.error();
    return false;
  }
  // Colour numbers and palette must both be equal, so two pictures that look alike but number
  // their colours differently do not match.
  if (expected->pixels == actual.pixels && expected->paletteRgb == actual.paletteRgb) {
    return true;
  }
  // The frame seen goes into the build folder: the source tree holds only what is committed.
  std::filesystem::path actualFolder = std::filesystem::path(WANDER_BUILD_DIR) / "golden";
  // With an error code, a failure to make the folder does not throw, and the caller still gets
  // false and the message.
  std::error_code ignored;
  std::filesystem::create_directories(actualFolder, ignored);
  std::filesystem::path written = actualFolder / (name + "-actual.png");
  static_cast<void>(platform::WriteIndexedPng(actual, written));
  message = "the frame differs from " + reference.string() + "; see " + written.string();
  return false;
}

}  // namespace wander::testing

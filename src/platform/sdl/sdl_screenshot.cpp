// Screenshot files: the picture written whole, then given a fresh name.
#include "platform/sdl/sdl_screenshot.hpp"

#include <time.h>

#include "platform/host/host_file_io.hpp"
#include "platform/png/png_image.hpp"
#include "platform/png/rgb_png.hpp"

namespace wander::platform::sdl {

namespace {

// Far more screenshots than anyone takes in one second.
constexpr int MaxNumber = 1000;

}  // namespace

std::string ScreenshotStamp() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

Result<std::filesystem::path> WriteScreenshot(const VideoMemory& memory,
                                              const std::filesystem::path& folder,
                                              const std::string& stamp) {
  Result<std::string> bytes = EncodeIndexedPng(ScreenImage(memory));
  if (!bytes) {
    return Problem{bytes.error()};
  }
  // A name is claimed only if no file has it, so that two screenshots never share one even when
  // another program writes into the folder, and the picture appears whole under it.
  auto nameOf = [&](int number) {
    std::string name = "wander-" + stamp;
    if (number > 1) {
      name += "-" + std::to_string(number);
    }
    return name + ".png";
  };
  Result<std::string> name = WriteFreshFile(folder, nameOf, MaxNumber, *bytes);
  if (!name) {
    return Problem{name.error()};
  }
  return folder / *name;
}

Result<std::filesystem::path> WriteShownScreenshot(int width, int height,
                                                   const std::vector<std::uint8_t>& rgb,
                                                   const std::filesystem::path& screenFile) {
  Result<std::string> bytes = EncodeRgbPng(width, height, rgb);
  if (!bytes) {
    return Problem{bytes.error()};
  }
  std::filesystem::path folder = screenFile.parent_path();
  std::string shownName = screenFile.stem().string() + "-shown.png";
  auto nameOf = [&](int) { return shownName; };
  Result<std::string> name = WriteFreshFile(folder, nameOf, 1, *bytes);
  if (!name) {
    return Problem{name.error()};
  }
  return folder / *name;
}

}  // namespace wander::platform::sdl

// Screenshot files: the picture written whole, then given a fresh name.
#include "platform/sdl/sdl_screenshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/png_image.hpp"

namespace wander::platform::sdl {

namespace {

// Far more screenshots than anyone takes in one second.
constexpr int MaxNumber = 1000;

// Removes the scratch file of a screenshot when the writing is done, whatever happened.
struct ScratchFile {
  std::filesystem::path path;
  ~ScratchFile() {
    if (!path.empty()) {
      unlink(path.c_str());
    }
  }
};

}  // namespace

std::string ScreenshotStamp() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

std::optional<std::filesystem::path> WriteScreenshot(const VideoMemory& memory,
                                                     const std::filesystem::path& folder,
                                                     const std::string& stamp, std::string& error) {
  // The picture is written whole into a scratch file first and then given its name, so that a
  // screenshot never appears half written, and a name is claimed only if no file has it, so
  // that two screenshots never share one even when another program writes into the folder.
  std::string pattern = (folder / ".wander-screenshot-XXXXXX").string();
  int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    error = "cannot write into " + folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  close(descriptor);
  ScratchFile scratch{pattern};
  if (!WriteIndexedPng(ScreenImage(memory), scratch.path, error)) {
    return std::nullopt;
  }
  for (int number = 1; number <= MaxNumber; ++number) {
    std::string name = "wander-" + stamp;
    if (number > 1) {
      name += "-" + std::to_string(number);
    }
    std::filesystem::path file = folder / (name + ".png");
    if (link(scratch.path.c_str(), file.c_str()) == 0) {
      chmod(file.c_str(), 0644);
      return file;
    }
    if (errno != EEXIST) {
      error = "cannot write " + file.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  error = "too many screenshots named wander-" + stamp + " in " + folder.string();
  return std::nullopt;
}

}  // namespace wander::platform::sdl
